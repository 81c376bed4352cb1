#include "app/LiveData.h"

#include "toolkit/SysUtils.h"

#include <cstdint>

namespace {
// Held with a 64-bit significand: a little below the double nearest 0.025, so
// a reading of exactly 25 mV already counts as above it.
constexpr long double OutOffset = 0.025L;
} // namespace

QString MillivoltsToVolts(const QByteArray& field)
{
    const double volts = StrToFloat(field) / 1000;
    return FloatToStr(RoundHalfUp(volts, 2));
}

QString OutVoltageText(const QByteArray& field)
{
    double volts = StrToFloat(field) / 1000;
    if (static_cast<long double>(volts) > OutOffset)
        volts = static_cast<double>(static_cast<long double>(volts) - OutOffset);
    return FloatToStr(RoundHalfUp(volts, 2));
}

int LiveCellKeyOf(int column, int row)
{
    const auto key = static_cast<std::uint32_t>(column) * 25u + static_cast<std::uint32_t>(row) + 1u;
    return static_cast<int>(key);
}
