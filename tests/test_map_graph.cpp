// The graph window: a grid row and a grid column of the map editor drawn as
// two curves, refilled by the editor's keys and selections, and its openers.
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "support/ChartFixture.h"
#include "support/FakeDialogs.h"
#include "support/MapFixture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QScreen>
#include <QChart>
#include <QLineSeries>
#include <QTest>
#include <QValueAxis>

namespace {

QList<int> Values(const TChartSeries* series)
{
    QList<int> values;
    for (int i = 0; i < series->Count(); ++i)
        values.append(int(series->Value(i)));
    return values;
}

// The grid column as the column chart draws it: from 0 rpm (grid row 25) up.
QList<int> ColumnCurve(int gridColumn)
{
    QList<int> values;
    for (int r = MapRows; r >= 1; --r)
        values.append(Form4->Cell(gridColumn, r).toInt());
    return values;
}

QList<int> RowCurve(int gridRow)
{
    QList<int> values;
    for (int c = 1; c <= MapColumns; ++c)
        values.append(Form4->Cell(c, gridRow).toInt());
    return values;
}

QValueAxis* LeftAxis(TDBChart* chart) { return qobject_cast<QValueAxis*>(chart->chart()->axes(Qt::Vertical).value(0)); }

// Makes a data cell current as a click would: a selection, with its refresh.
void Select(int gridColumn, int gridRow) { Form4->StringGrid1->setCurrentCell(gridRow, gridColumn); }

// What the window's backing store holds: what the screen shows of it.
QImage OnScreen(QWidget* window)
{
    QApplication::processEvents();
    QApplication::processEvents();
    return window->screen()->grabWindow(window->winId()).toImage();
}

// Pixels of the area darker than the chart's light grid lines: text and curves.
int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// The same window drawn afresh: hidden and shown again.
QImage Redrawn(QWidget* window)
{
    window->hide();
    window->show();
    if (!QTest::qWaitForWindowExposed(window, MustHappenWithin))
        return {};
    return OnScreen(window);
}

} // namespace

class MapGraphTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestDialogs().Clear();
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Form3->hide();
        Form3->Series1->ClearSeries();
        Form3->FastLineSeries1->ClearSeries();
        ReadTable();
        Form4->move(100, 80);
        Form4->show();
        Form4->StringGrid1->setCurrentCell(1, 1);
        QVERIFY(TestDialogs().Errors().isEmpty());
    }
    void cleanup()
    {
        Form3->hide();
        Form4->hide();
    }

    // The cell at 250 kPa and 0 rpm: the 0 rpm row over all pressures and the
    // 250 kPa column from 0 to 7200 rpm, the column chart's last point at 7200 rpm.
    void selectionDrawsItsRowAndColumn()
    {
        Form4->Button4Click();
        Select(35, 25);
        QVERIFY(TestDialogs().Errors().isEmpty());
        const TChartSeries* column = Form3->FastLineSeries1;
        const TChartSeries* row = Form3->Series1;
        QCOMPARE(Values(column), ColumnCurve(35));
        QCOMPARE(int(column->Value(24)), TableValue(34, 0).toInt());
        QStringList speeds;
        for (int rpm = 0; rpm <= 7200; rpm += 300)
            speeds.append(QString::number(rpm));
        QCOMPARE(SeriesLabels(column), speeds);
        QCOMPARE(Values(row), RowCurve(25));
        const QStringList pressures{"20",  "25",  "30",  "35",  "40",  "45",  "50",  "55",  "60",
                                    "65",  "70",  "75",  "80",  "85",  "90",  "95",  "100", "105",
                                    "110", "115", "120", "125", "130", "140", "150", "160", "170",
                                    "180", "190", "200", "210", "220", "230", "240", "250"};
        QCOMPARE(SeriesLabels(row), pressures);
        QCOMPARE(row->Label(22), QStringLiteral("130"));
        QCOMPARE(row->Label(23), QStringLiteral("140"));
    }

    // The column chart's axis stays at -5..260 whatever it shows; the row
    // chart's follows its values.
    void axesAndLines()
    {
        Form4->SetCell(7, 4, QStringLiteral("3"));
        Form4->SetCell(9, 4, QStringLiteral("12"));
        for (int c = 1; c <= MapColumns; ++c)
            if (c != 7 && c != 9)
                Form4->SetCell(c, 4, QStringLiteral("10"));
        for (int r = 1; r <= MapRows; ++r)
            Form4->SetCell(7, r, QStringLiteral("3"));
        Form3->RefreshGraph(7, 4);
        Form3->DBChart1->Flush();
        Form3->DBChart2->Flush();
        QValueAxis* rowAxis = LeftAxis(Form3->DBChart1);
        QValueAxis* columnAxis = LeftAxis(Form3->DBChart2);
        QVERIFY(rowAxis && columnAxis);
        QCOMPARE(rowAxis->min(), 3.0);
        QCOMPARE(rowAxis->max(), 12.0);
        QCOMPARE(columnAxis->min(), -5.0);
        QCOMPARE(columnAxis->max(), 260.0);
        QCOMPARE(rowAxis->titleText(), QStringLiteral("PWM"));
        QCOMPARE(columnAxis->titleText(), QStringLiteral("PWM"));
        QCOMPARE(Form3->DBChart1->chart()->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("MAP (kpa)"));
        QCOMPARE(Form3->DBChart2->chart()->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("RPM"));
        QCOMPARE(Form3->Series1->Line()->pen().color(), QColor(255, 0, 0));
        QCOMPARE(Form3->FastLineSeries1->Line()->pen().color(), QColor(0, 255, 0));
        QCOMPARE(Form3->Series1->Line()->pen().width(), 2);
        QCOMPARE(Form3->FastLineSeries1->Line()->pen().width(), 2);
        QCOMPARE(Form3->windowTitle(), QStringLiteral("Graph"));
    }

    // After every refill the screen shows the current values and their marks,
    // exactly as the window drawn afresh shows them.
    void refillShowsTheCurrentValuesOnScreen_data()
    {
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("firstRow");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::newRow("neighbours") << 10 << 12 << 11 << 13;
        QTest::newRow("far apart") << 1 << 1 << 35 << 25;
        QTest::newRow("edges") << 35 << 1 << 1 << 25;
    }
    void refillShowsTheCurrentValuesOnScreen()
    {
        QFETCH(int, firstColumn);
        QFETCH(int, firstRow);
        QFETCH(int, column);
        QFETCH(int, row);
        Form4->SetCell(column, 1, QStringLiteral("255"));
        Form4->SetCell(1, row, QStringLiteral("255"));
        Form4->SetCell(MapColumns, row, QStringLiteral("158"));
        Form4->SetCell(column, MapRows, QStringLiteral("0"));
        Form4->Button4Click();
        QVERIFY(QTest::qWaitForWindowExposed(Form3, MustHappenWithin));
        Select(firstColumn, firstRow);
        OnScreen(Form3);
        Select(column, row);
        const QImage refilled = OnScreen(Form3);
        const QImage afresh = Redrawn(Form3);
        QVERIFY(!afresh.isNull());
        QCOMPARE(refilled, afresh);
    }

    // Each mark shows whole inside its chart, centred above its point where
    // there is room, never over the left axis' labels.
    void marksShowWholeBesideTheAxis()
    {
        Form4->SetCell(1, 25, QStringLiteral("255"));
        Form4->SetCell(35, 25, QStringLiteral("158"));
        Form4->SetCell(35, 1, QStringLiteral("255"));
        Form4->Button4Click();
        QVERIFY(QTest::qWaitForWindowExposed(Form3, MustHappenWithin));
        Select(35, 25);
        OnScreen(Form3);
        for (TDBChart* chart : {Form3->DBChart1, Form3->DBChart2}) {
            const TChartSeries* series = chart == Form3->DBChart1 ? Form3->Series1 : Form3->FastLineSeries1;
            const QList<TDBChart::Mark> marks = chart->Marks(series);
            QCOMPARE(marks.size(), series->Count());
            const QRectF view = chart->chart()->rect();
            const QRectF plot = chart->chart()->plotArea();
            for (int i = 0; i < marks.size(); ++i) {
                QCOMPARE(marks[i].text, QString::number(series->Value(i)));
                QVERIFY2(view.contains(marks[i].rect), qPrintable(marks[i].text));
                QVERIFY2(marks[i].rect.left() > plot.left(), qPrintable(marks[i].text));
            }
            QCOMPARE(marks.last().text, chart == Form3->DBChart1 ? QStringLiteral("158") : QStringLiteral("255"));
            QVERIFY(marks.first().rect.bottom() <= chart->chart()->mapToPosition(QPointF(0, series->Value(0))).y());
        }
    }

    // The column chart's scale is fixed: -5 to 260, labelled at 0, 50, ... 250;
    // the row chart's follows the values with a step of 1, 2 or 5 times a power of ten.
    void axisSteps_data()
    {
        QTest::addColumn<QString>("rowValue");
        QTest::addColumn<double>("rowStep");
        QTest::newRow("3 to 12") << "3" << 2.0;
        QTest::newRow("0 to 12") << "0" << 5.0;
        QTest::newRow("12 to 250") << "250" << 50.0;
        QTest::newRow("12 to 255") << "255" << 50.0;
        QTest::newRow("all 12") << "12" << 0.5;
    }
    void axisSteps()
    {
        QFETCH(QString, rowValue);
        QFETCH(double, rowStep);
        for (int c = 1; c <= MapColumns; ++c)
            Form4->SetCell(c, 4, QStringLiteral("12"));
        Form4->SetCell(9, 4, rowValue);
        Form3->RefreshGraph(9, 4);
        Form3->DBChart1->Flush();
        Form3->DBChart2->Flush();
        QValueAxis* row = LeftAxis(Form3->DBChart1);
        QValueAxis* column = LeftAxis(Form3->DBChart2);
        QCOMPARE(column->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(column->tickAnchor(), -5.0);
        QCOMPARE(column->tickInterval(), 50.0);
        QCOMPARE(column->min(), -5.0);
        QCOMPARE(column->max(), 260.0);
        QCOMPARE(row->tickType(), QValueAxis::TicksDynamic);
        QCOMPARE(row->tickAnchor(), row->min());
        QCOMPARE(row->tickInterval(), rowStep);
        QVERIFY(row->min() <= qMin(12, rowValue.toInt()) && row->max() >= qMax(12, rowValue.toInt()));
        QVERIFY(row->max() - row->min() >= 2 * rowStep); // at least two labels
    }

    // Both left axes show their minimum as the first label and then one every
    // step from it: the column chart -5, 45, ... 245; the row chart the
    // lowest value of its range.
    void leftAxesLabelTheirMinimumFirst()
    {
        for (int c = 1; c <= MapColumns; ++c)
            Form4->SetCell(c, 4, QStringLiteral("12"));
        Form4->SetCell(9, 4, QStringLiteral("250"));
        Form4->Button4Click();
        QVERIFY(QTest::qWaitForWindowExposed(Form3, MustHappenWithin));
        Form3->RefreshGraph(9, 4);
        QCOMPARE(LeftAxisLabels(Form3->DBChart2), (QStringList{"-5", "45", "95", "145", "195", "245"}));
        QCOMPARE(LeftAxisLabels(Form3->DBChart1), (QStringList{"12", "62", "112", "162", "212"}));
    }

    // An empty chart lays out its bottom axis as a filled one: the title below
    // the plot, nothing in the chart's top-left corner.
    void emptyChartsKeepTheirTitlesBelow()
    {
        Form4->Button4Click();
        Select(8, 8);
        QVERIFY(QTest::qWaitForWindowExposed(Form3, MustHappenWithin));
        Form1->Gpaph1Click();
        Form3->FastLineSeries1->ClearSeries();
        const QImage empty = OnScreen(Form3);
        QCOMPARE(Form3->Series1->Count(), 0);
        for (TDBChart* chart : {Form3->DBChart1, Form3->DBChart2}) {
            const QRect area = chart->geometry();
            const QRect corner(area.left(), area.top(), 120, 12);
            const QRect bottom(area.left() + 200, area.bottom() - 40, 250, 40);
            QCOMPARE(DarkPixels(empty, corner), 0);
            QVERIFY(DarkPixels(empty, bottom) > 0);
        }
    }

    // "e" shows the raised value at once; a typed digit from the next key.
    void keysRefreshWhileTheWindowIsShown()
    {
        Form4->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form4, MustHappenWithin));
        Select(5, 6);
        Form4->Button4Click();
        Form4->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form4, MustHappenWithin));
        Form4->StringGrid1->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Form4->StringGrid1, MustHappenWithin);
        const int before = Form4->Cell(5, 6).toInt();
        QTest::keyClick(QApplication::focusWidget(), 'e');
        QCOMPARE(Form4->Cell(5, 6).toInt(), before + 1);
        QCOMPARE(int(Form3->Series1->Value(4)), before + 1);
        QCOMPARE(int(Form3->FastLineSeries1->Value(25 - 6)), before + 1);

        QTest::keyClick(QApplication::focusWidget(), '7');
        QCOMPARE(Form4->Cell(5, 6), QStringLiteral("7"));
        QCOMPARE(int(Form3->Series1->Value(4)), before + 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(int(Form3->Series1->Value(4)), 7);
        QCOMPARE(int(Form3->FastLineSeries1->Value(25 - 6)), 7);
        QVERIFY(TestDialogs().Errors().isEmpty());
    }

    // Only the keys and selections refill the curves, and only while the
    // window is shown; set-all and the popup steps leave them as they were.
    void otherChangesKeepTheCurves_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("set all to 0") << "set0";
        QTest::newRow("set all to 255") << "set255";
        QTest::newRow("popup Inc +5") << "popup";
        QTest::newRow("selection while hidden") << "hidden";
    }
    void otherChangesKeepTheCurves()
    {
        QFETCH(QString, action);
        Form4->Button4Click();
        Select(3, 3);
        const QList<int> row = Values(Form3->Series1);
        const QList<int> column = Values(Form3->FastLineSeries1);
        if (action == "set0")
            Form4->Setallcellsto01->trigger();
        else if (action == "set255")
            Form4->Setallcellsto2551->trigger();
        else if (action == "popup")
            Form4->Inc51->trigger();
        else {
            Form3->hide();
            Select(10, 12);
        }
        QCOMPARE(Values(Form3->Series1), row);
        QCOMPARE(Values(Form3->FastLineSeries1), column);
        QVERIFY(TestDialogs().Errors().isEmpty());
        // The next selection while shown brings the change in.
        Form4->Button4Click();
        Select(4, 3);
        QCOMPARE(Values(Form3->Series1), RowCurve(3));
        QCOMPARE(Values(Form3->FastLineSeries1), ColumnCurve(4));
    }

    // Both openers place the window 20 pixels right of and below the map
    // editor; the main window's opener empties the row chart.
    void openers_data()
    {
        QTest::addColumn<bool>("fromMainWindow");
        QTest::addColumn<int>("rowPoints");
        QTest::newRow("editor's Graph") << false << 35;
        QTest::newRow("main window's Gpaph") << true << 0;
    }
    void openers()
    {
        QFETCH(bool, fromMainWindow);
        QFETCH(int, rowPoints);
        Form3->RefreshGraph(8, 9);
        const QList<int> column = Values(Form3->FastLineSeries1);
        Form1->move(300, 300);
        if (fromMainWindow)
            Form1->Gpaph1Click();
        else
            Form4->Button4Click();
        QVERIFY(Form3->isVisible());
        QCOMPARE(Form3->pos(), Form4->pos() + QPoint(20, 20));
        QCOMPARE(Form3->Series1->Count(), rowPoints);
        QCOMPARE(Values(Form3->FastLineSeries1), column);
        QVERIFY(TestDialogs().Errors().isEmpty());
    }

    // A cell that is no whole number ends the refill with the conversion
    // error; the points added until then stay (the column chart first).
    void failingRefillKeepsThePointsAddedSoFar_data()
    {
        QTest::addColumn<int>("badColumn");
        QTest::addColumn<int>("badRow");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("columnPoints");
        QTest::addColumn<int>("rowPoints");
        // Selecting (10, 3): the column chart runs up from grid row 25.
        QTest::newRow("empty cell in the column") << 10 << 12 << "" << 13 << 0;
        QTest::newRow("text in the row") << 20 << 3 << "x" << 25 << 19;
        QTest::newRow("beyond 32 bits at the current cell") << 10 << 3 << "4294967296" << 22 << 0;
    }
    void failingRefillKeepsThePointsAddedSoFar()
    {
        QFETCH(int, badColumn);
        QFETCH(int, badRow);
        QFETCH(QString, text);
        QFETCH(int, columnPoints);
        QFETCH(int, rowPoints);
        Form4->Button4Click();
        Form4->SetCell(badColumn, badRow, text);
        Select(10, 3);
        QCOMPARE(TestDialogs().Errors(), QStringList{QStringLiteral("'%1' is not a valid integer value.").arg(text)});
        QCOMPARE(Form3->FastLineSeries1->Count(), columnPoints);
        QCOMPARE(Form3->Series1->Count(), rowPoints);
        QCOMPARE(Values(Form3->FastLineSeries1), ColumnCurve(10).mid(0, columnPoints));
        QCOMPARE(Values(Form3->Series1), RowCurve(3).mid(0, rowPoints));
        // The selection itself is made.
        QCOMPARE(Form4->StringGrid1->currentColumn(), 10);
        QCOMPARE(Form4->StringGrid1->currentRow(), 3);
    }
};

KOVA_TEST(MapGraphTest)
#include "test_map_graph.moc"
