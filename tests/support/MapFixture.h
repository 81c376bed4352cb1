#pragma once
// The map editor's table as the tests fill and read it.
#include <QByteArray>
#include <QString>
#include <QStringList>

// A table of values 0..249 with a few zeros, no 255 and no two neighbours
// alike: the value at a device column (0..34) and row (0..24).
QString TableValue(int column, int row);
// That table in column order, as the device sends it.
QStringList TestTable();
// The device's reply carrying one column.
QByteArray ColumnReply(int column, const QStringList& values);
// The editor's "Read Map", answered column by column through the dispatcher.
void ReadTable(const QStringList& table = TestTable());

// The editor's data cells (grid columns 1..35, rows 1..25) in column order,
// as the device and the table file hold them.
QStringList DataCells();
// Puts this text into every data cell.
void SetDataCells(const QString& text);

// Shows the editor, active, with the keyboard focus in its grid.
void FocusMapEditor();
