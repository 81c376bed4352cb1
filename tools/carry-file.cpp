// Prepares one carried file of the firmware update at build time: writes the
// 56-byte prefix followed by the whole input file. With --image the input is
// the device maker's firmware image (Intel HEX text), which is stored with its
// lines rearranged, each line ended by CR LF.
//
//   kova-carry [--image] <input> <output>
#include "firmware/CarriedImage.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdio>

namespace {
int Fail(const QString& text)
{
    std::fprintf(stderr, "kova-carry: %s\n", qPrintable(text));
    return 1;
}

// Lines of a text file: LF ends a line, a CR before it is dropped; a last
// line without a break counts.
QStringList TextLines(const QByteArray& content)
{
    QStringList lines;
    for (QByteArray line : content.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        lines.append(QString::fromLatin1(line));
    }
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int StoreImage(const QByteArray& content, QByteArray& stored)
{
    const QStringList image = TextLines(content);
    if (image.size() <= ImageRangesEnd())
        return Fail(QStringLiteral("the firmware image has %1 lines; it needs more than %2")
                        .arg(image.size())
                        .arg(ImageRangesEnd()));
    const QStringList lines = ScrambleFirmwareImage(image);
    if (UnscrambleFirmwareImage(lines) != image)
        return Fail(QStringLiteral("the firmware image's records are too short to be stored"));
    for (const QString& line : lines)
        stored += line.toLatin1() + "\r\n";
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const bool image = !args.isEmpty() && args.first() == QStringLiteral("--image");
    if (image)
        args.removeFirst();
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: kova-carry [--image] <input> <output>"));

    QFile input(args[0]);
    if (!input.open(QIODevice::ReadOnly))
        return Fail(args[0] + QStringLiteral(": ") + input.errorString());
    const QByteArray content = input.readAll();

    QByteArray stored = ResourcePrefix();
    if (!image)
        stored += content;
    else if (StoreImage(content, stored) != 0)
        return 1;

    QFile output(args[1]);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate) || output.write(stored) != stored.size()
        || !output.flush())
        return Fail(args[1] + QStringLiteral(": ") + output.errorString());
    return 0;
}
