/*
 * Fills and reads the map editor Form4's table. The device holds MapColumns columns of MapRows
 * values in column order. ReadTable presses "Read Map" and then answers with one column reply per
 * column through the main window's dispatcher. Grid cells are addressed from 1 in both directions.
 */
#include "support/MapFixture.h"

#include "map/MapRules.h"
#include "map/Unit4.h"
#include "support/LinkFixture.h"
#include "support/Waits.h"

#include <QApplication>
#include <QTest>

// For example, column 1 row 2 gives (7 + 22) % 250 = 29, and column 0 row 0 gives 0.
QString TableValue(int column, int row) { return QString::number((column * 7 + row * 11) % 250); }

QStringList TestTable()
{
    QStringList table;
    for (int c = 0; c < MapColumns; ++c)
        for (int r = 0; r < MapRows; ++r)
            table.append(TableValue(c, r));
    return table;
}

QByteArray ColumnReply(int column, const QStringList& values)
{
    // Column 3 with values "1","2" becomes "e3,1,2~".
    return "e" + QByteArray::number(column) + "," + values.join(QLatin1Char(',')).toLatin1() + "~";
}

void ReadTable(const QStringList& table)
{
    Form4->Button2Click();
    for (int c = 0; c < MapColumns; ++c)
        Receive(ColumnReply(c, table.mid(c * MapRows, MapRows)));
}

QStringList DataCells()
{
    QStringList cells;
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r)
            cells.append(Form4->Cell(c, r));
    return cells;
}

void SetDataCells(const QString& text)
{
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r)
            Form4->SetCell(c, r, text);
}

void FocusMapEditor()
{
    Form4->show();
    Form4->activateWindow();
    // Each wait fails the running test once MustHappenWithin passes.
    QVERIFY(QTest::qWaitForWindowActive(Form4, MustHappenWithin));
    Form4->StringGrid1->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Form4->StringGrid1, MustHappenWithin);
}
