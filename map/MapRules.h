#pragma once
// The rules of the PWM map that need no window: its size and axes, the colour
// bands of the editor, the step keys, the learning mean and the colours of the
// updated-cells view.
#include <QColor>
#include <QString>
#include <optional>

// The device's table: 35 pressure columns by 25 speed rows, 875 cells kept in
// column order (cell index = device column * 25 + device row).
constexpr int MapColumns = 35;
constexpr int MapRows = 25;
constexpr int MapCells = MapColumns * MapRows;
// The device copy of the table never grows past this: column replies beyond
// it store their cells in the grid only. It lies above MapCells, so that a
// copy with more entries than cells stays unusable until the next read.
constexpr int MapSnapshotLimit = 900;
constexpr int MapCellIndex(int deviceColumn, int deviceRow) { return deviceColumn * MapRows + deviceRow; }
constexpr bool IsMapCell(int deviceColumn, int deviceRow)
{
    return deviceColumn >= 0 && deviceColumn < MapColumns && deviceRow >= 0 && deviceRow < MapRows;
}

// Axis labels of the editor's grid, by grid column (1..35) and grid row (1..25):
// the MAP pressure in kPa (20, 25 .. 130, then 140 .. 250) and the engine speed
// in rpm (7200 in row 1 down to 0 in row 25).
int ColumnPressure(int gridColumn);
int RowSpeed(int gridRow);

// A cell's text as its value: a signed 32-bit whole number, or nothing.
std::optional<int> CellValue(const QString& text);

// A text the device takes as a cell's value: digits only, leading zeros
// allowed ("07" goes out as it is), from 0 to 255.
bool IsDeviceValue(const QString& text);

// The colour band of a value, from pale green (below 30) to red (240 and above).
QColor BandColour(int value);

// The four steps of the keys q, w, e, r and of the grid's popup menu.
enum class MapStep { Dec5, Dec1, Inc1, Inc5 };
// The new value, or nothing when the step does not apply to this value
// (a step never carries a value from inside 0..255 out of it).
std::optional<int> StepValue(MapStep step, int value);
// The step of a key, or nothing for any other character.
std::optional<MapStep> StepOfKey(QChar key);

// Samples a cell collects before it is learned, and the learned value: the sum
// of the samples divided by their number, rounded toward zero.
constexpr int LearnSamples = 15;
int LearnedMean(const int* samples);

// The colour of an updated-cells square, chosen by its text (the cell's sample
// counter: empty before the first sample, 16 once learned).
QColor UpdatedCellColour(const QString& text);
