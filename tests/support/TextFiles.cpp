/*
 * Helpers for file tests: they join lines with a chosen break, write and read whole files, and
 * make names that are no regular file (a FIFO, a socket or a folder). They can also lower this
 * process's file-size limit for a scope, with SIGXFSZ ignored, and report its peak memory.
 */
#include "support/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

QByteArray Joined(const Lines& lines, const QByteArray& brk)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + brk;
    return text;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

namespace {

bool MakeSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    // The name must be shorter than sun_path, so the zeroed address keeps a terminating NUL after
    // the copy.
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::copy(name.begin(), name.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    // The socket's name stays in its folder once the socket is closed.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

} // namespace

void SpecialFileRows()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO without a writer") << QStringLiteral("fifo");
    QTest::newRow("socket") << QStringLiteral("socket");
    QTest::newRow("folder") << QStringLiteral("folder");
}

bool MakeSpecialFile(const QString& path, const QString& kind)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("socket"))
        return MakeSocket(path);
    // Any kind other than "fifo" or "socket" makes a folder.
    return QDir().mkdir(path);
}

QString FolderOpenError(const QString& path)
{
    return QStringLiteral("Cannot open file \"%1\". file to open is a directory.").arg(path);
}

// The old SIGXFSZ handler and both limits are saved first, so the destructor can restore them.
// Only the soft limit is lowered.
FileSizeLimit::FileSizeLimit(qint64 bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN))
{
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    current_ = qint64(limit.rlim_cur);
    maximum_ = qint64(limit.rlim_max);
    limit.rlim_cur = rlim_t(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    const rlimit limit{rlim_t(current_), rlim_t(maximum_)};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, handler_);
}

qint64 PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // ru_maxrss is counted in kilobytes on Linux, so times 1024 gives bytes.
    return qint64(usage.ru_maxrss) * 1024;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed QVERIFY or QCOMPARE here returns only from this helper, so the calling test keeps
    // running but is marked failed.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
