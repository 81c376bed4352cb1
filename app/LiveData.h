#pragma once
// Voltages of the live-data panel.
#include <QByteArray>
#include <QString>

// A field of millivolts shown in volts: divided by 1000, rounded half up to
// two decimals, in the shortest decimal form.
QString MillivoltsToVolts(const QByteArray& field);
// The OUT voltage: as MillivoltsToVolts, less the output stage's 0.025 V
// offset for readings above it.
QString OutVoltageText(const QByteArray& field);
// LiveColumn * 25 + LiveRow + 1, wrapping like the 32-bit field it is kept in.
int LiveCellKeyOf(int column, int row);
