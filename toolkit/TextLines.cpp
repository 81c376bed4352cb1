#include "toolkit/TextLines.h"

#include "toolkit/Exceptions.h"

#include <QFile>
#include <QSaveFile>

namespace {

// Calls take(start, length) for each line of the text, in order.
template <typename Take> void ScanLines(const QByteArray& text, Take take)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char ch = text[i];
        if (ch != '\r' && ch != '\n')
            continue;
        take(start, i - start);
        if (ch == '\r' && i + 1 < size && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < size)
        take(start, size - start);
}

} // namespace

QList<QByteArray> SplitLines(const QByteArray& text)
{
    QList<QByteArray> lines;
    ScanLines(text, [&](qsizetype start, qsizetype length) { lines.append(text.mid(start, length)); });
    return lines;
}

qsizetype CountLines(const QByteArray& text)
{
    qsizetype count = 0;
    ScanLines(text, [&](qsizetype, qsizetype) { ++count; });
    return count;
}

std::optional<QList<QByteArray>> ReadLineFile(const QString& fileName, qsizetype lineCount)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    if (file.size() > LineFileLimit)
        return std::nullopt;
    // A device or a file that grows is read no further than one byte past the limit.
    const QByteArray text = file.read(LineFileLimit + 1);
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    if (text.size() > LineFileLimit || CountLines(text) != lineCount)
        return std::nullopt;
    return SplitLines(text);
}

QList<QByteArray> ReadLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(fileName, file.errorString());
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EFOpenError(fileName, file.errorString());
    return SplitLines(text);
}

void WriteLines(const QString& fileName, const QList<QByteArray>& lines)
{
    QByteArray text;
    for (const QByteArray& line : lines) {
        text.append(line);
        text.append("\r\n", 2);
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(fileName, file.errorString());
    // A buffered write that fails shows only at the flush, and commit() may
    // still report success then: every step is checked before the commit.
    const bool written = file.write(text) == text.size() && file.flush() && file.error() == QFileDevice::NoError;
    if (!written) {
        const QString reason = file.errorString();
        file.cancelWriting();
        throw EFCreateError(fileName, reason);
    }
    if (!file.commit())
        throw EFCreateError(fileName, file.errorString());
}
