#include "support/TextFiles.h"

#include <QFile>
#include <QTest>

QByteArray Joined(const Lines& lines, const QByteArray& brk)
{
    QByteArray text;
    for (const QByteArray& line : lines)
        text += line + brk;
    return text;
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
