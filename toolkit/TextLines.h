#pragma once
// Line files: 8-bit text, one line each, every line ended by CR LF when
// written. Bytes go in and out unchanged.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <sys/types.h>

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
// A name that is not a regular file (a FIFO, a socket, a device) gives
// nothing at once, never waited on. A file that cannot be read, or a folder,
// raises "Cannot open file "%s". %s".
std::optional<QList<QByteArray>> ReadLineFile(const QString& fileName, qsizetype lineCount);

// Writes every line followed by CR LF, replacing an existing file. The new
// content takes the old one's place only once it is completely written and
// on disk without error, so a failed write (a full disk) leaves the old file
// as it was. Symbolic links on the way are followed by the rule of
// MayFollowLink, whatever the system itself is set to do. Failure raises
// "Cannot create file "%s". %s".
void WriteLines(const QString& fileName, const QList<QByteArray>& lines);

// The name of the spare file a save writes first, beside its target: the
// target's name, a "." and the random part. The random part stays whole; the
// target's part is cut, at a UTF-8 character's start, so that the whole fits
// the folder's name limit: the limit its file system reports (0 when
// unknown), but never more than 255 bytes.
QByteArray SpareName(const QByteArray& target, const QByteArray& random, long reportedNameMax);

// Whether a save follows a symbolic link owned by linkOwner that lies in a
// folder of this owner and mode, for this user: in a sticky folder that
// everyone may write to (such as /tmp), only a link of the user's own or of
// the folder's owner; anywhere else, any link.
bool MayFollowLink(uid_t linkOwner, uid_t folderOwner, mode_t folderMode, uid_t user);
