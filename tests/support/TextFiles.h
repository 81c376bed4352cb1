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
