#pragma once
// Line files: 8-bit text, one line each, every line ended by CR LF when
// written. Bytes go in and out unchanged.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// Lines of a text: CR LF, a lone CR and a lone LF each end a line; text after
// the last break is one more line. A break at the very end therefore makes no
// empty last line, two breaks at the end make one. Nothing is trimmed.
QList<QByteArray> SplitLines(const QByteArray& text);

// Reads a file into lines by the rule above. A file that cannot be read
// raises "Cannot open file "%s". %s".
QList<QByteArray> ReadLines(const QString& fileName);

// The number of lines SplitLines makes of this text, without making them.
qsizetype CountLines(const QByteArray& text);

// The largest table or configuration file the tool reads: real ones hold a
// few kilobytes.
constexpr qint64 LineFileLimit = 1024 * 1024;

// Reads a file of exactly lineCount lines by the rule above. A file longer
// than LineFileLimit bytes gives nothing and is not read beyond that length;
// any other number of lines gives nothing, counted before any line is made.
// A file that cannot be read raises "Cannot open file "%s". %s".
std::optional<QList<QByteArray>> ReadLineFile(const QString& fileName, qsizetype lineCount);

// Writes every line followed by CR LF, replacing an existing file. The new
// content takes the old one's place only once it is completely written and
// flushed without error, so a failed write (a full disk) leaves the old file
// as it was. Failure raises "Cannot create file "%s". %s".
void WriteLines(const QString& fileName, const QList<QByteArray>& lines);
