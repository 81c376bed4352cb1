#include "support/TextFiles.h"

#include <QFile>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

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
    return qint64(usage.ru_maxrss) * 1024;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
