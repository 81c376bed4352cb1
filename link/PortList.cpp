/*
 * Lists the serial device paths the platform reports, adds extra paths from an environment
 * variable, and orders names for the port list.
 */
#include "link/PortList.h"

#include <QSerialPortInfo>
#include <QtGlobal>
#include <algorithm>

QStringList SystemSerialPorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    const QString extra = qEnvironmentVariable("KOVA_EXTRA_PORTS");
    // A path that is already listed, or that is repeated in the variable, is skipped, so each path
    // appears once.
    for (const QString& path : extra.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!names.contains(path))
            names.append(path);
    return names;
}

QStringList SortedPortNames(QStringList names)
{
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        // Case is compared only to break ties: COM2, com1 and COM1 sort as COM1, com1, COM2.
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

std::function<QStringList()> EnumerateSerialPorts = SystemSerialPorts;
