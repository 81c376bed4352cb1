/*
 * Holds the map editor's rules as free functions with no shared state: the axis labels, two ways
 * of reading a cell's text, the colour bands, the value steps, the learned mean and the
 * updated-cells colours. CellValue accepts any signed 32-bit number, while IsDeviceValue accepts
 * only digit strings from 0 to 255. UpdatedCellColour reads its counter through CellValue.
 */
#include "map/MapRules.h"

#include "toolkit/Exceptions.h"
#include "toolkit/SysUtils.h"

int ColumnPressure(int gridColumn)
{
    // The pressure starts at 20 for column 1 and for any column below 2. It grows by 5 while it is
    // under 130 and by 10 after that, so column 23 gives 130, column 24 gives 140 and column 35
    // gives 250.
    int kpa = 20;
    for (int c = 2; c <= gridColumn; ++c)
        kpa += kpa < 130 ? 5 : 10;
    return kpa;
}

// Row 1 gives 7200 and row 25 gives 7200 - 300 * 24 = 0.
int RowSpeed(int gridRow) { return 7200 - 300 * (gridRow - 1); }

bool IsDeviceValue(const QString& text)
{
    if (text.isEmpty())
        return false;
    int value = 0;
    for (const QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
        value = value * 10 + (ch.unicode() - u'0');
        // The loop stops as soon as the value passes 255, so a long digit string never overflows.
        // "0255" passes, while "256" and "1000000000000" fail.
        if (value > 255)
            return false;
    }
    return true;
}

std::optional<int> CellValue(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    // Plain digits are by far the usual text; anything else takes the strict
    // conversion, which also knows the sign and the 32-bit range.
    if (text.size() <= 9) {
        int value = 0;
        bool digits = true;
        for (const QChar ch : text) {
            if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) {
                digits = false;
                break;
            }
            value = value * 10 + (ch.unicode() - '0');
        }
        if (digits)
            return value;
    }
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

QColor BandColour(int value)
{
    static const QColor bands[] = {
        QColor(230, 255, 234), QColor(170, 255, 185), QColor(98, 255, 125),
        QColor(255, 255, 170), QColor(255, 255, 98),  QColor(255, 255, 6),
        QColor(255, 194, 191), QColor(255, 136, 130), QColor(255, 89, 81),
    };
    // Values below 30, negatives included, take the first band. From 30 to 239, value / 30 picks
    // bands 1 to 7, so 100 gives band 3.
    if (value < 30)
        return bands[0];
    if (value >= 240)
        return bands[8];
    return bands[value / 30];
}

std::optional<int> StepValue(MapStep step, int value)
{
    switch (step) {
    case MapStep::Dec5:
        // Each guard keeps a value that starts inside 0..255 inside it: Dec5 needs at least 5, and
        // Inc5 needs at most 250.
        if (value > 4)
            return value - 5;
        break;
    case MapStep::Dec1:
        if (value > 0)
            return value - 1;
        break;
    case MapStep::Inc1:
        if (value < 255)
            return value + 1;
        break;
    case MapStep::Inc5:
        if (value <= 250)
            return value + 5;
        break;
    }
    return std::nullopt;
}

std::optional<MapStep> StepOfKey(QChar key)
{
    switch (key.unicode()) {
    case 'q': return MapStep::Dec5;
    case 'w': return MapStep::Dec1;
    case 'r': return MapStep::Inc5;
    case 'e': return MapStep::Inc1;
    default: return std::nullopt;
    }
}

int LearnedMean(const int* samples)
{
    long long sum = 0;
    for (int i = 0; i < LearnSamples; ++i)
        sum += samples[i];
    // The sum is kept in long long so the 15 samples cannot overflow. Division truncates, so a sum
    // of 1507 gives 100.
    return static_cast<int>(sum / LearnSamples);
}

QColor UpdatedCellColour(const QString& text)
{
    const std::optional<int> counter = text.isEmpty() ? std::nullopt : CellValue(text);
    // Empty or non-numeric text shows pure red. Counter 16, the learned value, falls into the last
    // green band.
    if (!counter)
        return QColor(255, 0, 0);
    if (*counter < 3)
        return QColor(227, 65, 12);
    if (*counter <= 5)
        return QColor(242, 162, 4);
    if (*counter <= 8)
        return QColor(250, 189, 2);
    if (*counter <= 11)
        return QColor(255, 242, 0);
    if (*counter <= 15)
        return QColor(205, 224, 23);
    return QColor(102, 177, 50);
}
