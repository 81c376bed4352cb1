#pragma once
// The serial devices offered in the port list.
#include <QStringList>
#include <functional>

// The platform's serial devices by device path (such as "/dev/ttyUSB0"), plus
// every path named in KOVA_EXTRA_PORTS (':' between paths). May raise EOSError.
QStringList SystemSerialPorts();

// Sorted by text, as the port list keeps them.
QStringList SortedPortNames(QStringList names);

// The enumeration in use; tests replace it.
extern std::function<QStringList()> EnumerateSerialPorts;
