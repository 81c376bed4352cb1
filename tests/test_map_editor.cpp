// The map editor window on its real widgets: the read, the change count, the
// keys and the in-place editor, the popup menu, set-all, painting, closing,
// and the trace and learning from live data with the updated-cells view.
#include "app/LiveData.h"
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "map/Unit5.h"
#include "support/FakeDialogs.h"
#include "support/LinkFixture.h"
#include "support/MapFixture.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QScreen>
#include <functional>
#include <limits>
#include <memory>
#if defined(__SANITIZE_ADDRESS__)
// The address sanitizer's count of the heap in use.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace {

// Collects the texts of every cell of the editor's grid, headers included, column by column and
// top to bottom inside each column, so entry i lies in grid column i / rowCount();
// columnReplyFaults relies on that order to tell which column a reply touched.
QStringList GridCells()
{
    QStringList cells;
    for (int c = 0; c < Form4->StringGrid1->columnCount(); ++c)
        for (int r = 0; r < Form4->StringGrid1->rowCount(); ++r)
            cells.append(Form4->Cell(c, r));
    return cells;
}

// Gives the line edit placed at the current index, or null when that index holds no widget or
// another kind; the tests read null as "no in-place editor is open".
QLineEdit* OpenEditor()
{
    return qobject_cast<QLineEdit*>(Form4->StringGrid1->indexWidget(Form4->StringGrid1->currentIndex()));
}

// Closes an open editor through the delegate's closeEditor signal, so that no editor is carried
// from one test into the next; with none open it does nothing.
void CloseEditor()
{
    if (QLineEdit* editor = OpenEditor())
        emit Form4->StringGrid1->itemDelegate()->closeEditor(editor);
}

// Types into whatever has the keyboard focus: "\r" is Enter, "\b" Backspace,
// "\x1b" Escape, "\t" Tab.
void Type(const QString& keys)
{
    // The focus widget is looked up again for each key: a key that opens the editor sends the keys
    // after it to the editor, and Enter then sends them back to the grid.
    for (const QChar ch : keys) {
        QWidget* target = QApplication::focusWidget();
        // On failure QVERIFY returns from this helper only; the calling test goes on, with the
        // failure recorded.
        QVERIFY(target);
        switch (ch.unicode()) {
        case '\r': QTest::keyClick(target, Qt::Key_Return); break;
        case '\b': QTest::keyClick(target, Qt::Key_Backspace); break;
        case 0x1b: QTest::keyClick(target, Qt::Key_Escape); break;
        case '\t': QTest::keyClick(target, Qt::Key_Tab); break;
        // Every other character goes through toLatin1 as a plain key, which covers the digits and
        // the step letters the tests type.
        default: QTest::keyClick(target, ch.toLatin1()); break;
        }
    }
}

// Takes column then row, as Cell does, but the model's index takes row then column, so the two are
// swapped here.
QPoint CellCentre(int column, int row)
{
    return Form4->StringGrid1->visualRect(Form4->StringGrid1->model()->index(row, column)).center();
}

// The colour of a cell as painted now, taken from its bottom left, away from its text.
QColor Painted(QWidget* viewport, const QRect& rect)
{
    // A fresh render of the viewport, so the colour is what painting gives now rather than what
    // the screen last showed.
    const QImage image = viewport->grab().toImage();
    return image.pixelColor(rect.left() + 2, rect.bottom() - 2);
}

// The bytes the process's heap holds in use now.
qint64 HeapBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizer its own allocator serves the heap, so its count is read in place of
    // mallinfo2.
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    // uordblks counts the bytes handed out from the arenas and hblkhd the bytes in mmapped blocks;
    // their sum is taken as the heap in use.
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
#endif
}

// Grid indices of the editor, where column 0 and row 0 are the headers and data cell (c, r) of the
// table is grid cell (c + 1, r + 1).
QColor PaintedCell(int column, int row)
{
    QTableWidget* grid = Form4->StringGrid1;
    return Painted(grid->viewport(), grid->visualRect(grid->model()->index(row, column)));
}

// Same as PaintedCell but on Form5's grid, which the tests address with the table's own zero-based
// column and row, as in PaintedSquare(34, 24) for live cell (34, 24).
QColor PaintedSquare(int column, int row)
{
    QTableWidget* grid = Form5->StringGrid1;
    return Painted(grid->viewport(), grid->visualRect(grid->model()->index(row, column)));
}

// Sets the four live-data fields together, with the key taken from LiveCellKeyOf, as a whole live
// reply would; a test that wants the fields to disagree sets one of them alone afterwards.
void SetLiveCell(int column, int row, int outPwm)
{
    Form1->LiveColumn = column;
    Form1->LiveRow = row;
    Form1->LiveCellKey = LiveCellKeyOf(column, row);
    Form1->LiveOutPwm = outPwm;
}

} // namespace

// Each slot starts from init's state: no timers, trace and learning unticked, an empty snapshot
// and grid, the live cell at (0, 0) and the first data cell current.
class MapEditorTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the recorded dialogs so each test counts only its own boxes.
    void init()
    {
        TestDialogs().Clear();
        // The main window's timers stay off so that nothing runs between a test's steps except
        // what it calls.
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Form4->CheckBox1->setChecked(false);
        Form4->CheckBox2->setChecked(false);
        Form1->MapSnapshot.clear();
        // Empties the data cells; the tests that need values load them with ReadTable.
        SetDataCells(QString());
        SetLiveCell(0, 0, 0);
        // setCurrentCell takes row then column; (1, 1) is the first data cell, past both headers.
        Form4->StringGrid1->setCurrentCell(1, 1);
        // Recounts after the grid was emptied, so the save button starts each test from a known
        // count.
        Form4->CountChangedCells();
        FocusMapEditor();
    }
    // Leaves no editor, popup or Form3 window open for the next test.
    void cleanup()
    {
        CloseEditor();
        Form4->PopupMenu1->hide();
        Form3->hide();
    }

    void axisHeadersAndGridSize()
    {
        QTableWidget* grid = Form4->StringGrid1;
        // 36 columns and 26 rows: one header column and one header row around the 35 by 25 data
        // cells.
        QCOMPARE(grid->columnCount(), 36);
        QCOMPARE(grid->rowCount(), 26);
        // Pressures go up by 5 from 20 to 130, then by 10 from 140 to 250, giving the 35 column
        // headers.
        const QStringList pressures{"20",  "25",  "30",  "35",  "40",  "45",  "50",  "55",  "60",
                                    "65",  "70",  "75",  "80",  "85",  "90",  "95",  "100", "105",
                                    "110", "115", "120", "125", "130", "140", "150", "160", "170",
                                    "180", "190", "200", "210", "220", "230", "240", "250"};
        for (int c = 1; c <= 35; ++c)
            QCOMPARE(Form4->Cell(c, 0), pressures[c - 1]);
        // Row headers fall by 300 from 7200: row 1 shows 7200 and row 25 shows 7200 - 300 * 24 =
        // 0.
        for (int r = 1; r <= 25; ++r)
            QCOMPARE(Form4->Cell(0, r), QString::number(7200 - 300 * (r - 1)));
        QCOMPARE(Form4->Cell(0, 0), QString());
        // The whole table shows without scrolling.
        const QRect last = grid->visualRect(grid->model()->index(25, 35));
        // The last data cell, grid row 25 and column 35, must lie inside the viewport with no
        // scrolling.
        QVERIFY(grid->viewport()->rect().contains(last));
        QVERIFY(grid->columnWidth(0) > grid->columnWidth(1));
        QVERIFY(grid->rowHeight(0) > grid->rowHeight(1));
    }

    void headerCellsAreNeverCurrent()
    {
        // From the first data cell, Up and Left would land on a header; the current cell must stay
        // at (1, 1). Clicks on a row header and a column header must not move it either.
        QTest::keyClick(Form4->StringGrid1, Qt::Key_Up);
        QTest::keyClick(Form4->StringGrid1, Qt::Key_Left);
        QCOMPARE(Form4->StringGrid1->currentRow(), 1);
        QCOMPARE(Form4->StringGrid1->currentColumn(), 1);
        QTest::mouseClick(Form4->StringGrid1->viewport(), Qt::LeftButton, {}, CellCentre(0, 5));
        QTest::mouseClick(Form4->StringGrid1->viewport(), Qt::LeftButton, {}, CellCentre(5, 0));
        QCOMPARE(Form4->StringGrid1->currentRow(), 1);
        QCOMPARE(Form4->StringGrid1->currentColumn(), 1);
    }

    // Both orders end with column 34; the title is checked before each reply to show the read goes
    // on until that column has arrived.
    void readFillsGridAndSnapshotInArrivalOrder_data()
    {
        QTest::addColumn<QList<int>>("order");
        QList<int> inOrder;
        for (int c = 0; c < MapColumns; ++c)
            inOrder.append(c);
        QList<int> shuffled;
        // 33 down to 0, then 34 appended on the next line.
        for (int c = 33; c >= 0; --c)
            shuffled.append(c);
        shuffled.append(34);
        QTest::newRow("in order") << inOrder;
        QTest::newRow("out of order, 34 last") << shuffled;
    }
    void readFillsGridAndSnapshotInArrivalOrder()
    {
        QFETCH(QList<int>, order);
        // Disabled first so the end of the read can be seen enabling it again.
        Form1->Gpaph1->setEnabled(false);
        // Starting the read sets the reading title, disables the read button and empties the
        // snapshot before any reply comes.
        Form4->Button2Click();
        QCOMPARE(Form4->windowTitle(), QStringLiteral("Main PWM map (Reading map \"MAP x PWM\"...)"));
        QVERIFY(!Form4->Button2->isEnabled());
        QVERIFY(Form1->MapSnapshot.isEmpty());
        const QStringList table = TestTable();
        QStringList arrival;
        for (const int c : order) {
            QCOMPARE(Form4->windowTitle(), QStringLiteral("Main PWM map (Reading map \"MAP x PWM\"...)"));
            Receive(ColumnReply(c, table.mid(c * MapRows, MapRows)));
            // The snapshot is expected in the order the columns came, not in column order.
            arrival += table.mid(c * MapRows, MapRows);
        }
        QVERIFY(TestDialogs().Errors().isEmpty());
        // Grid indices are one above the table's, so grid cell (c, r) holds the table's value at
        // (c - 1, r - 1).
        for (int c = 1; c <= MapColumns; ++c)
            for (int r = 1; r <= MapRows; ++r)
                QCOMPARE(Form4->Cell(c, r), TableValue(c - 1, r - 1));
        QCOMPARE(Form1->MapSnapshot, arrival);
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        QCOMPARE(Form1->windowTitle(), Form1->MainCaption);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
        QCOMPARE(Form4->ChangedCount, 0);
        QVERIFY(Form4->Button2->isEnabled());
        QVERIFY(Form1->Gpaph1->isEnabled());
        QVERIFY(Form1->ToolButton3->isEnabled());
    }

    void columnReplyFaults_data()
    {
        // A column reply is "e", the column number, then the values, each after a comma, and "~";
        // each row gives the one error box expected, how many values reached MapSnapshot, and
        // which grid column changed.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("storedRows"); // rows that reached MapSnapshot
        QTest::addColumn<int>("gridColumn"); // the grid column that took them, 0 for none
        const QStringList values = TestTable().mid(0, 25);
        QStringList bad = values;
        bad[2] = QStringLiteral("abc");
        // "ex,..." makes the column field "x", which fails before any value is stored.
        QTest::newRow("column not a number") << ("ex," + values.join(',').toLatin1() + "~")
                                             << "'x' is not a valid integer value." << 0 << 0;
        // Columns 0 to 34 are in range; for 35, -1 and 1000 one entry reaches the snapshot and no
        // grid cell changes.
        QTest::newRow("column 35") << ColumnReply(35, values) << "Range check error." << 1 << 0;
        QTest::newRow("column -1") << ColumnReply(-1, values) << "Range check error." << 1 << 0;
        QTest::newRow("column 1000") << ColumnReply(1000, values) << "Range check error." << 1 << 0;
        // The third value is bad: three entries reach the snapshot and three cells of grid column
        // 5, one above table column 4, change.
        QTest::newRow("value not a number") << ColumnReply(4, bad) << "'abc' is not a valid integer value." << 3 << 5;
        // Three values, then the field at index 4 is asked for and is missing: three entries are
        // stored, as in the previous row.
        QTest::newRow("too few fields") << QByteArray("e4,1,2,3~") << "List index out of bounds (4)" << 3 << 5;
    }
    void columnReplyFaults()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        QFETCH(int, storedRows);
        QFETCH(int, gridColumn);
        // The grid is empty after init, so any cell the reply wrote differs from its entry in
        // before.
        const QStringList before = GridCells();
        Receive(reply);
        QCOMPARE(TestDialogs().Errors(), QStringList{error});
        QCOMPARE(Form1->MapSnapshot.size(), storedRows);
        const QStringList after = GridCells();
        int changed = 0;
        for (int i = 0; i < after.size(); ++i)
            if (after[i] != before[i]) {
                ++changed;
                // Entry i lies in grid column i / rowCount(), because of GridCells' order.
                QCOMPARE(i / Form4->StringGrid1->rowCount(), gridColumn);
            }
        // With no grid column named, no cell may change; otherwise exactly the stored rows did.
        QCOMPARE(changed, gridColumn ? storedRows : 0);
        // The reply took nothing more: the next one is handled as usual.
        TestDialogs().Clear();
        // A whole reply for column 0 right after the faulty one: its last value must reach grid
        // cell (1, 25), showing the faulty reply left nothing pending.
        Receive(ColumnReply(0, TestTable().mid(0, 25)));
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(Form4->Cell(1, 25), TableValue(0, 24));
    }

    void changeCount_data()
    {
        // The comparison is of texts, not numbers: "07" against "7" and "" against "0" each count
        // as a change.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<int>("count");
        QTest::newRow("same") << "7" << "7" << 0;
        QTest::newRow("leading zero") << "7" << "07" << 1;
        QTest::newRow("empty against 0") << "0" << "" << 1;
        QTest::newRow("other value") << "7" << "8" << 1;
    }
    void changeCount()
    {
        QFETCH(QString, device);
        QFETCH(QString, cell);
        QFETCH(int, count);
        QStringList table = TestTable();
        // MapCellIndex takes the table's column and row; the grid cell for it is (35, 25), one
        // above each.
        table[MapCellIndex(34, 24)] = device;
        ReadTable(table);
        Form4->SetCell(35, 25, cell);
        Form4->CountChangedCells();
        QCOMPARE(Form4->ChangedCount, count);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (%1)").arg(count));
        // The save button is enabled exactly when the count is not zero.
        QCOMPARE(Form4->Button1->isEnabled(), count != 0);
    }

    void editAndUndoCountsBackToZero()
    {
        ReadTable();
        // "e" steps the first cell up by one and "w" down by one, so after both the cell equals
        // the device value again and the count falls back to zero.
        Type(QStringLiteral("e"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QVERIFY(Form4->Button1->isEnabled());
        Type(QStringLiteral("w"));
        QCOMPARE(Form4->Cell(1, 1), TableValue(0, 0));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
    }

    void incompleteSnapshotCountsNothing()
    {
        ReadTable();
        Form4->SetCell(3, 3, QStringLiteral("1"));
        // With 874 entries the snapshot is not a whole table and nothing counts, even though cell
        // (3, 3) was changed.
        Form1->MapSnapshot.removeLast();
        Form4->CountChangedCells();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
        // A second read started before the first ended: more than 875 entries.
        Form1->MapSnapshot += TestTable().mid(0, 26);
        Form4->CountChangedCells();
        QCOMPARE(Form4->ChangedCount, 0);
        QVERIFY(!Form4->Button1->isEnabled());
    }

    void steps_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QChar>("key");
        QTest::addColumn<QString>("result");
        // "e" adds 1 up to 255 and "w" takes 1 down to 0; "r" adds 5 only from 250 or below, so
        // 251 stays, and "q" takes 5 only from 5 or above, so 4 stays; "07" is read as 7, so "w"
        // gives "6".
        QTest::newRow("255 e") << "255" << QChar(u'e') << "255";
        QTest::newRow("254 e") << "254" << QChar(u'e') << "255";
        QTest::newRow("251 r") << "251" << QChar(u'r') << "251";
        QTest::newRow("250 r") << "250" << QChar(u'r') << "255";
        QTest::newRow("5 q") << "5" << QChar(u'q') << "0";
        QTest::newRow("4 q") << "4" << QChar(u'q') << "4";
        QTest::newRow("0 w") << "0" << QChar(u'w') << "0";
        QTest::newRow("07 w") << "07" << QChar(u'w') << "6";
    }
    void steps()
    {
        QFETCH(QString, start);
        QFETCH(QChar, key);
        QFETCH(QString, result);
        ReadTable();
        // By key, while the grid browses.
        Form4->SetCell(1, 1, start);
        // A step key while the grid browses steps the cell without opening the editor.
        Type(key);
        QCOMPARE(Form4->Cell(1, 1), result);
        QVERIFY(!OpenEditor());
        // By the popup item of the same step.
        QAction* item = key == u'e' ? Form4->Incr1 : key == u'w' ? Form4->Decr1 : key == u'r' ? Form4->Inc51 : Form4->Dec5Q1;
        Form4->SetCell(1, 1, start);
        item->trigger();
        QCOMPARE(Form4->Cell(1, 1), result);
        // The cell counts as changed only where the step left it different from the device value.
        QCOMPARE(Form4->ChangedCount, result == TableValue(0, 0) ? 0 : 1);
    }

    void stepOnEmptyCellFails()
    {
        ReadTable();
        Form4->SetCell(1, 1, QString());
        // A step on an empty cell shows a conversion error and leaves the cell as it was.
        Form4->Incr1->trigger();
        QCOMPARE(TestDialogs().Errors(), QStringList{"'' is not a valid integer value."});
        QCOMPARE(Form4->Cell(1, 1), QString());
        TestDialogs().Clear();
        Form4->SetCell(1, 1, QStringLiteral("12x"));
        // "12x" differs from the device value, so a recount would show one change; the count
        // staying at zero shows the failed key stopped before the recount.
        Type(QStringLiteral("r"));
        QCOMPARE(TestDialogs().Errors(), QStringList{"'12x' is not a valid integer value."});
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("12x"));
        // The failed key reached neither the recount nor the cell.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
    }

    void droppedKeysStillRecount_data()
    {
        QTest::addColumn<QString>("key");
        // Upper-case step letters, the minus sign, space, a letter, Backspace, Escape and Tab; the
        // row names are percent-encoded so the control keys print.
        for (const char* key : {"E", "Q", "R", "W", "-", " ", "a", "\b", "\x1b", "\t"})
            QTest::newRow(QByteArray(key).toPercentEncoding().constData()) << QString::fromLatin1(key);
    }
    void droppedKeysStillRecount()
    {
        QFETCH(QString, key);
        ReadTable();
        // The button still shows zero here, so a count of one after the key can only come from the
        // key's own recount.
        Form4->SetCell(2, 2, QStringLiteral("1")); // changed without a recount
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        Type(key);
        // None of these keys may change the current cell or move off it.
        QCOMPARE(Form4->Cell(1, 1), TableValue(0, 0));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QCOMPARE(Form4->StringGrid1->currentColumn(), 1);
        QCOMPARE(Form4->StringGrid1->currentRow(), 1);
    }

    void typedDigitsReachTheCellAtEveryChange()
    {
        ReadTable();
        // Row 4, column 3, which Cell names as (3, 4).
        Form4->StringGrid1->setCurrentCell(4, 3);
        Type(QStringLiteral("4"));
        QVERIFY(OpenEditor());
        // The first digit opens the editor with the digit in place of the cell's text, and the
        // cell follows the editor.
        QCOMPARE(Form4->Cell(3, 4), QStringLiteral("4")); // the digit replaced the text
        // The recount ran before the digit reached the cell.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        Type(QStringLiteral("2"));
        QCOMPARE(Form4->Cell(3, 4), QStringLiteral("42"));
        QTest::keyClick(OpenEditor(), Qt::Key_Home);
        // Deleting the first character of "42" must reach the cell at once, as typing does.
        QTest::keyClick(OpenEditor(), Qt::Key_Delete);
        QCOMPARE(Form4->Cell(3, 4), QStringLiteral("2"));
        QCOMPARE(OpenEditor()->text(), QStringLiteral("2"));
        // Enter closes the editor and gives the focus back to the grid; the recount then sees the
        // cell differs from the device.
        Type(QStringLiteral("\r"));
        QVERIFY(!OpenEditor());
        QCOMPARE(QApplication::focusWidget(), Form4->StringGrid1);
        QCOMPARE(Form4->Cell(3, 4), QStringLiteral("2"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
    }

    // Whatever road text takes into the in-place editor, only its digits stay.
    void editorKeepsOnlyDigits_data()
    {
        QTest::addColumn<QString>("road");
        for (const char* road : {"Shift+Insert", "context menu", "middle click", "drop"})
            QTest::newRow(road) << QString::fromLatin1(road);
    }
    void editorKeepsOnlyDigits()
    {
        QFETCH(QString, road);
        ReadTable();
        Type(QStringLiteral("\r"));
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        editor->clear();
        // Its digits, in order, are 1, 2, 3, 2, 0 and 4, which gives the "123204" expected below.
        const QString pasted = QStringLiteral("1a2\r\n3~s2,0 4");
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (road == "Shift+Insert") {
            clipboard->setText(pasted);
            QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        } else if (road == "context menu") {
            clipboard->setText(pasted);
            // The standard menu is created here and freed by the unique_ptr; the Paste action is
            // found by its text and must be enabled.
            const std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
            QAction* paste = nullptr;
            for (QAction* action : menu->actions())
                if (action->text().startsWith(QLatin1String("&Paste")))
                    paste = action;
            QVERIFY(paste && paste->isEnabled());
            paste->trigger();
        } else if (road == "middle click") {
            // Without a selection clipboard a middle click has nothing to paste.
            if (!clipboard->supportsSelection())
                QSKIP("this platform has no selection to paste");
            clipboard->setText(pasted, QClipboard::Selection);
            QTest::mouseClick(editor, Qt::MiddleButton);
        } else {
            QMimeData mime;
            mime.setText(pasted);
            // A drop is sent after a drag-enter, as a real drag would send them.
            QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &enter);
            QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(editor, &drop);
        }
        QCOMPARE(editor->text(), QStringLiteral("123204"));
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("123204"));
    }

    // Only what enters the editor is filtered: the text the cell had stays
    // as it is, digits or not, where a key or a paste adds to it.
    void editorKeepsTheCellsOwnText()
    {
        ReadTable();
        // The cell's "-5" has a sign, which typing could never enter; the editor must keep it.
        Form4->SetCell(1, 1, QStringLiteral("-5"));
        Type(QStringLiteral("\r"));
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        // The cursor moves to the end, so the "1" is added after "-5".
        QTest::keyClick(editor, Qt::Key_End);
        Type(QStringLiteral("1"));
        QCOMPARE(editor->text(), QStringLiteral("-51"));
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("-51"));
        // The cursor now stands before the "1"; "x-2" filtered to "2" goes in there, giving "-521"
        // with the cursor after the pasted digit.
        QTest::keyClick(editor, Qt::Key_Left);
        QGuiApplication::clipboard()->setText(QStringLiteral("x-2"));
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("-521"));
        QCOMPARE(editor->cursorPosition(), 3);
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("-521"));
        // Text put in place of a selection is filtered whole, even where it
        // repeats what it replaces.
        editor->setSelection(0, 1);
        QGuiApplication::clipboard()->setText(QStringLiteral("-7"));
        QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("7521"));
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("7521"));
    }

    // Opening the editor shows the cell's text as it is: a table file's
    // line that is no number is not changed by looking at it.
    void editorShowsTheCellUnchanged()
    {
        ReadTable();
        Form4->SetCell(1, 1, QStringLiteral("a7"));
        Type(QStringLiteral("\r"));
        QVERIFY(OpenEditor());
        QCOMPARE(OpenEditor()->text(), QStringLiteral("a7"));
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("a7"));
    }

    void enterOpensAndClosesTheEditor()
    {
        ReadTable();
        Type(QStringLiteral("\r"));
        QLineEdit* editor = OpenEditor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), TableValue(0, 0));
        Type(QStringLiteral("\r"));
        QVERIFY(!OpenEditor());
        QCOMPARE(Form4->Cell(1, 1), TableValue(0, 0));
    }

    void editorDropsBackspaceAndEscape()
    {
        ReadTable();
        // "1" opens the editor and "2" follows; Backspace and Escape are dropped, so the editor
        // stays open with "12".
        Type(QStringLiteral("12\b\x1b"));
        QVERIFY(OpenEditor());
        QCOMPARE(OpenEditor()->text(), QStringLiteral("12"));
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("12"));
    }

    void stepKeyInTheEditorStepsAndCloses()
    {
        ReadTable();
        // Inside the editor "e" steps the typed 12 to 13 and closes the editor.
        Type(QStringLiteral("12e"));
        QVERIFY(!OpenEditor());
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("13"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        // Enter opens the editor on 13 and "q" takes 5 off, giving 8.
        Type(QStringLiteral("\rq"));
        QVERIFY(!OpenEditor());
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("8"));
    }

    void typedValueAboveTheLimitIsCutWhenPainted()
    {
        QStringList table = TestTable();
        // The first data cell's device value is 255, the cap.
        table[0] = QStringLiteral("255");
        ReadTable(table);
        Type(QStringLiteral("300"));
        Form4->StringGrid1->viewport()->repaint();
        // While the editor is open, painting leaves the typed "300" in the cell.
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("300")); // not while it is being typed
        Type(QStringLiteral("\r"));
        // 300 differs from 255, so the recount on Enter shows one change.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        Form4->StringGrid1->viewport()->repaint();
        // Once the editor is closed, painting cuts the text to 255, the device value.
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("255"));
        // Painting does not recount.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        Form4->CountChangedCells();
        // Only a recount sees that the cut cell now equals the device value.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
    }

    void selectingACellRecounts()
    {
        ReadTable();
        Form4->SetCell(9, 9, QStringLiteral("1"));
        // Right moves from (1, 1) to column 2; the change of cell sets off a recount that finds
        // cell (9, 9).
        QTest::keyClick(Form4->StringGrid1, Qt::Key_Right);
        QCOMPARE(Form4->StringGrid1->currentColumn(), 2);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
    }

    void popupOnHeaderAndDataCells()
    {
        ReadTable();
        QTableWidget* grid = Form4->StringGrid1;
        grid->setCurrentCell(2, 2);
        Form4->SetCell(9, 9, QStringLiteral("1")); // changed without a recount
        // A row header, a column header, the corner, and a point below the last row: each is
        // handled, so no menu opens, and the current cell and the count stay as they were.
        for (const QPoint& pos : {CellCentre(0, 5), CellCentre(5, 0), CellCentre(0, 0),
                                  QPoint(CellCentre(5, 25).x(), grid->viewport()->height() - 2)}) {
            bool handled = false;
            Form4->StringGrid1ContextPopup(pos, handled);
            QVERIFY(handled);
            QCOMPARE(grid->currentRow(), 2);
            QCOMPARE(grid->currentColumn(), 2);
        }
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        // A data cell: selected first (with its recount), then the menu acts on it.
        bool handled = false;
        // A data cell is not handled here, so the menu opens; first it is made current, with its
        // recount.
        Form4->StringGrid1ContextPopup(CellCentre(7, 6), handled);
        QVERIFY(!handled);
        QCOMPARE(grid->currentRow(), 6);
        QCOMPARE(grid->currentColumn(), 7);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        Form4->Inc51->trigger();
        // Grid cell (7, 6) is table cell (6, 5); Inc51 adds 5 to its value.
        QCOMPARE(Form4->Cell(7, 6), QString::number(TableValue(6, 5).toInt() + 5));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (2)"));

        // The real right click: a press does not move the selection; the menu opens.
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, CellCentre(3, 3));
        QCOMPARE(grid->currentColumn(), 7);
        QContextMenuEvent onHeader(QContextMenuEvent::Mouse, CellCentre(3, 0), grid->viewport()->mapToGlobal(CellCentre(3, 0)));
        QApplication::sendEvent(grid->viewport(), &onHeader);
        // The context menu event on a header cell must not show the popup.
        QVERIFY(!Form4->PopupMenu1->isVisible());
        QContextMenuEvent onData(QContextMenuEvent::Mouse, CellCentre(3, 3), grid->viewport()->mapToGlobal(CellCentre(3, 3)));
        QApplication::sendEvent(grid->viewport(), &onData);
        QCOMPARE(grid->currentColumn(), 3);
        QCOMPARE(grid->currentRow(), 3);
        QTRY_VERIFY_WITH_TIMEOUT(Form4->PopupMenu1->isVisible(), MustHappenWithin);
        // Five actions with a separator at the third: the four steps split into two pairs.
        QCOMPARE(Form4->PopupMenu1->actions().size(), 5);
        QVERIFY(Form4->PopupMenu1->actions()[2]->isSeparator());
    }

    void setAllCells()
    {
        const QStringList table = TestTable();
        ReadTable(table);
        Form4->Setallcellsto2551Click();
        // 875 changes: every data cell of the test table differs from 255.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (875)"));
        QCOMPARE(Form4->Cell(35, 25), QStringLiteral("255"));
        Form4->Setallcellsto01Click();
        // After set-all to 0, only the cells whose device value was not "0" count.
        const int nonZero = MapCells - int(table.count(QStringLiteral("0")));
        QVERIFY(nonZero < MapCells);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (%1)").arg(nonZero));
        QCOMPARE(Form4->Cell(1, 25), QStringLiteral("0"));
        // Grid cell (0, 25) is row 25's header, which shows 0 (7200 - 300 * 24), and (35, 0) is
        // the last pressure header, 250.
        QCOMPARE(Form4->Cell(0, 25), QStringLiteral("0")); // the header keeps its text
        QCOMPARE(Form4->Cell(35, 0), QStringLiteral("250"));
    }

    void painting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("current");
        QTest::addColumn<bool>("focus");
        QTest::addColumn<bool>("traced");
        QTest::addColumn<QString>("colour");
        // The expected colours by name: band is BandColour of the parsed value, or of 0 where the
        // text is no number; face is the palette's button colour; hot is (0, 102, 204); aqua is
        // (0, 255, 255), which wins even on empty or focused cells.
        QTest::newRow("band") << "45" << false << true << false << "band";
        QTest::newRow("empty") << "" << false << true << false << "face";
        QTest::newRow("not a number") << "abc" << false << true << false << "face";
        QTest::newRow("above 255") << "300" << false << true << false << "band";
        QTest::newRow("focused") << "45" << true << true << false << "hot";
        QTest::newRow("current without focus") << "45" << true << false << false << "band";
        QTest::newRow("empty current without focus") << "" << true << false << false << "highlight";
        QTest::newRow("traced") << "45" << false << true << true << "aqua";
        QTest::newRow("traced empty") << "" << false << true << true << "aqua";
        QTest::newRow("traced focused") << "45" << true << true << true << "aqua";
    }
    void painting()
    {
        QFETCH(QString, text);
        QFETCH(bool, current);
        QFETCH(bool, focus);
        QFETCH(bool, traced);
        QFETCH(QString, colour);
        ReadTable();
        // Grid cell (5, 6) is table cell (4, 5); setCurrentCell takes the same cell as row 6,
        // column 5.
        Form4->SetCell(5, 6, text);
        if (current)
            Form4->StringGrid1->setCurrentCell(6, 5);
        if (!focus)
            Form4->Button2->setFocus();
        QCOMPARE(Form4->StringGrid1->hasFocus(), focus);
        if (traced) {
            // Table cell (4, 5) is grid cell (5, 6), the cell under test.
            SetLiveCell(4, 5, 0);
            Form4->CheckBox1->setChecked(true);
        }
        const QPalette& palette = Form4->StringGrid1->palette();
        const QMap<QString, QColor> colours{
            {"band", BandColour(CellValue(text).value_or(0))},
            {"face", palette.color(QPalette::Button)},
            {"highlight", palette.color(QPalette::Highlight)},
            {"hot", QColor(0, 102, 204)},
            {"aqua", QColor(0, 255, 255)},
        };
        QCOMPARE(PaintedCell(5, 6), colours[colour]);
        // Painting cuts "300" to "255"; every other text is left as it is.
        if (text == QLatin1String("300"))
            QCOMPARE(Form4->Cell(5, 6), QStringLiteral("255"));
        else
            QCOMPARE(Form4->Cell(5, 6), text);
        // Unticking the trace repaints at once, without the aqua cell.
        Form4->CheckBox1->setChecked(false);
        // Unticking must repaint now: the next grab no longer shows aqua.
        QVERIFY(PaintedCell(5, 6) != QColor(0, 255, 255));
    }

    void traceBeforeAnyLiveDataMarksTheFirstCell()
    {
        ReadTable();
        Form4->StringGrid1->setCurrentCell(3, 3);
        Form4->CheckBox1->setChecked(true);
        QCOMPARE(PaintedCell(1, 1), QColor(0, 255, 255));
        QVERIFY(PaintedCell(2, 1) != QColor(0, 255, 255));
    }

    void traceFollowsTheLiveCell_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        QTest::addColumn<bool>("inTable");
        QTest::newRow("inside") << 12 << 7 << true;
        QTest::newRow("last cell") << 34 << 24 << true;
        QTest::newRow("row beyond") << 0 << 30 << false;
        QTest::newRow("column beyond") << 40 << 3 << false;
        // Negative, past the 35 by 25 table, or at the int limits: no cell may turn aqua.
        QTest::newRow("negative") << -1 << 0 << false;
        QTest::newRow("integer limits") << std::numeric_limits<int>::max() << std::numeric_limits<int>::max() << false;
    }
    void traceFollowsTheLiveCell()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        QFETCH(bool, inTable);
        ReadTable();
        Form4->CheckBox1->setChecked(true);
        SetLiveCell(column, row, 0);
        Form4->TraceAndLearnStep();
        QTableWidget* grid = Form4->StringGrid1;
        // One render, then every cell's corner pixel is tested; any aqua cell must be the live
        // cell shifted by one for the headers.
        const QImage image = grid->viewport()->grab().toImage();
        int aqua = 0;
        for (int c = 0; c <= 35; ++c)
            for (int r = 0; r <= 25; ++r) {
                const QRect rect = grid->visualRect(grid->model()->index(r, c));
                if (image.pixelColor(rect.left() + 2, rect.bottom() - 2) == QColor(0, 255, 255)) {
                    ++aqua;
                    QCOMPARE(c, column + 1);
                    QCOMPARE(r, row + 1);
                }
            }
        QCOMPARE(aqua, inTable ? 1 : 0);
    }

    // The trace repaints what it must: after every move the screen shows what a
    // whole repaint of the grid shows, whatever else changed meanwhile.
    void screenAfterATraceMoveEqualsAWholeRepaint()
    {
        ReadTable();
        Form4->CheckBox1->setChecked(true);
        QTableWidget* grid = Form4->StringGrid1;
        QCoreApplication::processEvents();
        // Each entry is a live cell and what else changes before it: a cell set to 300, a new
        // current cell, a cell outside the table, the trace unticked then ticked on the same cell,
        // LiveColumn moved alone as a reply failing halfway leaves it, and a plain update.
        const QList<std::pair<QPoint, std::function<void()>>> moves{
            {{3, 4}, [] {}},
            {{4, 4}, [] {}},
            {{34, 24}, [] { Form4->SetCell(5, 5, QStringLiteral("300")); }},
            {{0, 0}, [grid] { grid->setCurrentCell(7, 7); }},
            {{40, 3}, [] {}},                                            // outside the table: no aqua cell
            {{12, 7}, [] { Form4->CheckBox1->setChecked(false); }},       // unticked: no repaint
            {{12, 8}, [] { Form4->CheckBox1->setChecked(true); }},
            {{12, 8}, [] { Form1->LiveColumn = 20; }},                    // a reply that failed halfway
            {{13, 8}, [grid] { grid->viewport()->update(); }},
        };
        for (const auto& [cell, meanwhile] : moves) {
            meanwhile();
            // Events are run before and after the step so that every repaint the step asks for has
            // reached the screen before the grab.
            QCoreApplication::processEvents();
            SetLiveCell(cell.x(), cell.y(), 0);
            Form4->TraceAndLearnStep();
            QCoreApplication::processEvents();
            // The window as shown on screen, cut to the viewport's area, is compared with a fresh
            // render of the viewport; both are converted to one format so that only the pixels are
            // compared.
            const QImage screen = Form4->screen()->grabWindow(Form4->winId()).toImage();
            const QRect area(grid->viewport()->mapTo(Form4, QPoint(0, 0)), grid->viewport()->size());
            const QImage whole = grid->viewport()->grab().toImage();
            QCOMPARE(screen.copy(area).convertToFormat(QImage::Format_RGB32), whole.convertToFormat(QImage::Format_RGB32));
        }
    }

    // Long texts in the cells (a damaged table file's lines, column replies with
    // huge numbers) paint without the grid keeping an image of each.
    void longTextsKeepTheGridsMemorySmall_data()
    {
        // Either texts set straight into the grid, or two reads from the device with values of the
        // given length.
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fromDevice");
        QTest::newRow("lines of 2,000 characters") << 2000 << false;
        QTest::newRow("two reads of 60,000-digit values") << 60000 << true;
    }
    void longTextsKeepTheGridsMemorySmall()
    {
        QFETCH(int, length);
        QFETCH(bool, fromDevice);
        QTableWidget* grid = Form4->StringGrid1;
        // The window must be shown for painting to happen at all.
        Form4->show();
        qint64 growth = 0;
        for (int pass = 0; pass < (fromDevice ? 2 : 1); ++pass) {
            if (fromDevice) {
                // Leading zeros make each a whole number of the band's range: one text per column.
                QStringList table;
                for (int k = 0; k < MapCells; ++k)
                    table.append(QString(length - 3, QLatin1Char('0')) + QString::number(100 + pass * 50 + k / MapRows));
                ReadTable(table);
            } else {
                for (int c = 1; c <= MapColumns; ++c)
                    for (int r = 1; r <= MapRows; ++r)
                        Form4->SetCell(c, r, QStringLiteral("%1,%2:").arg(c).arg(r).leftJustified(length, QLatin1Char('x')));
            }
            const qint64 before = HeapBytes();
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
            // The growth of the heap across each repaint is added up over the passes and must stay
            // below 48 MiB.
            growth += HeapBytes() - before;
        }
        QVERIFY2(growth < 48 * 1024 * 1024, qPrintable(QStringLiteral("painting added %1 MB").arg(growth >> 20)));
        // The texts are shown, centred and cut at the cell's edges.
        QCOMPARE(PaintedCell(2, 2), fromDevice ? BandColour(100 + 50 + 1) : QColor(grid->palette().color(QPalette::Button)));
    }

    void closingEndsTraceAndLearning()
    {
        ReadTable();
        // Ticking learning also ticks the trace and shows Form5.
        Form4->CheckBox2->setChecked(true);
        QVERIFY(Form4->CheckBox1->isChecked());
        QVERIFY(Form5->isVisible());
        Form3->show();
        Form1->Gpaph1->setEnabled(true);
        Form1->ToolButton3->setEnabled(true);
        // Closing unticks both boxes, hides Form5 and Form3, and disables Gpaph1 and ToolButton3,
        // but keeps the grid's values.
        Form4->close();
        QVERIFY(!Form4->isVisible());
        QVERIFY(!Form4->CheckBox1->isChecked());
        QVERIFY(!Form4->CheckBox2->isChecked());
        QVERIFY(!Form5->isVisible());
        QVERIFY(!Form3->isVisible());
        QVERIFY(!Form1->Gpaph1->isEnabled());
        QVERIFY(!Form1->ToolButton3->isEnabled());
        // The table stays.
        QCOMPARE(Form4->Cell(1, 1), TableValue(0, 0));
        // Hidden, the editor neither traces nor learns.
        Form4->CheckBox2->setChecked(true);
        // Ticking learning showed Form5 again; it is hidden so only the hidden editor is tested.
        Form5->hide();
        SetLiveCell(3, 3, 100);
        for (int i = 0; i < 20; ++i)
            Form4->TraceAndLearnStep();
        // The rewrite counter of every cell starts at 1; it stays there, so none of the 20 steps
        // took a sample.
        QCOMPARE(Form1->RewriteCounter[MapCellIndex(3, 3)], 1);
        QCOMPARE(Form5->Cell(3, 3), QString());
    }

    void learningTakes15SamplesAndWritesTheirMean()
    {
        ReadTable();
        Form4->CheckBox2->setChecked(true);
        QVERIFY(Form5->isVisible());
        QVERIFY(Form4->CheckBox1->isChecked());
        QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info"));
        // Before any sample the learning view paints the cell red.
        QCOMPARE(PaintedSquare(34, 24), QColor(255, 0, 0));
        for (int i = 1; i <= 15; ++i) {
            // Fourteen samples of 100 and one of 101: the mean of 1501 / 15 is written as 100.
            SetLiveCell(34, 24, i == 15 ? 101 : 100);
            Form4->TraceAndLearnStep();
            // After sample i the counter and the learning view show i + 1, since the counter
            // starts at 1.
            QCOMPARE(Form5->Cell(34, 24), QString::number(i + 1));
            QCOMPARE(Form1->RewriteCounter[MapCellIndex(34, 24)], i + 1);
            if (i == 1)
                QCOMPARE(PaintedSquare(34, 24), QColor(227, 65, 12));
            // Until the fifteenth sample the editor keeps the device value.
            if (i < 15)
                QCOMPARE(Form4->Cell(35, 25), TableValue(34, 24));
        }
        // With the cell learned the square turns green, and one cell counts as rewritten.
        QCOMPARE(PaintedSquare(34, 24), QColor(102, 177, 50));
        QCOMPARE(Form4->Cell(35, 25), QStringLiteral("100"));
        QCOMPARE(Form1->RewrittenCount, 1);
        QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info (1)"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        // A learned cell takes no more samples; an edit of it stays.
        Form4->SetCell(35, 25, QStringLiteral("7"));
        SetLiveCell(34, 24, 200);
        Form4->TraceAndLearnStep();
        QCOMPARE(Form1->RewriteCounter[MapCellIndex(34, 24)], 16);
        // The fifteenth slot still holds the 101 of the last sample.
        QCOMPARE(Form1->RewriteSamples[MapCellIndex(34, 24)][14], 101);
        QCOMPARE(Form4->Cell(35, 25), QStringLiteral("7"));
        QCOMPARE(Form5->Cell(34, 24), QStringLiteral("16"));
    }

    void learnedMeanEqualToTheDeviceCountsAsUnchanged()
    {
        ReadTable();
        Form4->CheckBox2->setChecked(true);
        // Grid cell (3, 4) is table cell (2, 3); every sample equals its device value.
        const int device = TableValue(2, 3).toInt();
        for (int i = 0; i < 15; ++i) {
            SetLiveCell(2, 3, device);
            Form4->TraceAndLearnStep();
        }
        QCOMPARE(Form4->Cell(3, 4), QString::number(device));
        // A learned mean equal to the device value is no change to save, though the cell still
        // counts as rewritten.
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QCOMPARE(Form1->RewrittenCount, 1);
    }

    void learningGoesOnWithoutTheTrace()
    {
        ReadTable();
        Form4->CheckBox2->setChecked(true);
        // Unticking the trace after learning was ticked must not stop learning.
        Form4->CheckBox1->setChecked(false);
        for (int i = 0; i < 15; ++i) {
            SetLiveCell(0, 0, 255);
            Form4->TraceAndLearnStep();
        }
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("255"));
    }

    void liveCellsOutsideTheTableTakeNoSample_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("row");
        // Row 30 and column 40 lie past the table, -1 before it, and column 35 one past the last
        // column, 34.
        QTest::newRow("[0, 30]") << 0 << 30;
        QTest::newRow("[40, 3]") << 40 << 3;
        QTest::newRow("[-1, 5]") << -1 << 5;
        QTest::newRow("[3, -1]") << 3 << -1;
        QTest::newRow("[35, 0]") << 35 << 0;
    }
    void liveCellsOutsideTheTableTakeNoSample()
    {
        QFETCH(int, column);
        QFETCH(int, row);
        ReadTable();
        Form4->CheckBox2->setChecked(true);
        const QStringList cells = GridCells();
        for (int i = 0; i < 20; ++i) {
            SetLiveCell(column, row, 99);
            Form4->TraceAndLearnStep();
        }
        // Every counter stays at 1, every square of the learning view stays empty, the grid is
        // unchanged and no cell counts as rewritten.
        for (int k = 0; k < MapCells; ++k)
            QCOMPARE(Form1->RewriteCounter[k], 1);
        for (int c = 0; c < MapColumns; ++c)
            for (int r = 0; r < MapRows; ++r)
                QCOMPARE(Form5->Cell(c, r), QString());
        QCOMPARE(GridCells(), cells);
        QCOMPARE(Form1->RewrittenCount, 0);
    }

    void bothHandlersReset()
    {
        ReadTable();
        Form4->CheckBox2->setChecked(true);
        // Fifteen samples learn cell (5, 5); one more sample at (6, 6) moves its counter to 2, so
        // the reset must bring back both.
        auto learnOneCell = [] {
            for (int i = 0; i < 15; ++i) {
                SetLiveCell(5, 5, 50);
                Form4->TraceAndLearnStep();
            }
            SetLiveCell(6, 6, 50);
            Form4->TraceAndLearnStep();
            QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info (1)"));
        };
        auto checkReset = [] {
            QCOMPARE(Form1->RewrittenCount, 0);
            QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info"));
            QCOMPARE(Form1->RewriteCounter[MapCellIndex(5, 5)], 1);
            QCOMPARE(Form1->RewriteCounter[MapCellIndex(6, 6)], 1);
            QCOMPARE(Form5->Cell(5, 5), QString());
            QCOMPARE(Form5->Cell(6, 6), QString());
        };
        learnOneCell();
        // The first of three resets: "clear cells info" with learning on keeps Form5 shown.
        Form4->Button3Click();
        checkReset();
        QVERIFY(Form5->isVisible());

        learnOneCell();
        Form4->CheckBox1->setChecked(false);
        // Unticking learning hides Form5 but keeps what was learned; ticking it again resets it
        // and ticks the trace.
        Form4->CheckBox2->setChecked(false);
        QVERIFY(!Form5->isVisible());
        QCOMPARE(Form1->RewrittenCount, 1); // turning it off keeps the state
        Form4->CheckBox2->setChecked(true);
        checkReset();
        QVERIFY(Form4->CheckBox1->isChecked());
        QVERIFY(Form5->isVisible());

        // "clear cells info" with the learning off resets the hidden view too.
        learnOneCell();
        Form4->CheckBox2->setChecked(false);
        // With learning off, "clear cells info" resets the state without showing Form5.
        Form4->Button3Click();
        checkReset();
        QVERIFY(!Form5->isVisible());
    }
};

KOVA_TEST(MapEditorTest)
#include "test_map_editor.moc"
