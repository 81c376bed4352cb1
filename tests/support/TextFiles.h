#pragma once
// Text files as the tests write them: lines of bytes and their breaks.
#include <QByteArray>
#include <QList>
#include <QString>

using Lines = QList<QByteArray>;

// The lines with this break after each.
QByteArray Joined(const Lines& lines, const QByteArray& brk);
// Writes these bytes as the whole file.
void WriteBytes(const QString& path, const QByteArray& bytes);
// The file's bytes, or "<missing>" when it cannot be read.
QByteArray FileBytes(const QString& path);

// Names that are no regular file, as rows of a data-driven test: column
// "kind" holds "fifo" (one that no writer ever opens), "socket" or "folder".
void SpecialFileRows();
// Makes a name of that kind; true once made.
bool MakeSpecialFile(const QString& path, const QString& kind);
// The error that opening a folder as a file shows.
QString FolderOpenError(const QString& path);

// A full disk for this process while it lives: no file grows beyond the given
// size, and a write past it fails (the signal it would raise is ignored).
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*handler_)(int);
    qint64 current_;
    qint64 maximum_;
};

// The most memory this process has held so far, in bytes.
qint64 PeakMemory();
