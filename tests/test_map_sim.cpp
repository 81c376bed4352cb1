// The map editor against the device simulator over a pseudo-terminal: the
// read, the cell save, the whole-map save, saves that must send nothing, and
// the trace and learning from the device's live data.
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "map/Unit5.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/MapFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "support/TextFiles.h"
#include "toolkit/Clock.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// This is the exact text that each save shows when the snapshot of the device's map is incomplete;
// the \r is part of the expected message.
const QString ReadFirst = QStringLiteral("The map has not been read from KOVA yet.\rPress \"Read Map\" first.");

// Commands the device received that write the table.
QStringList TableWrites(const QStringList& commands)
{
    QStringList writes;
    for (const QString& command : commands)
        if (command.startsWith(QLatin1Char('a')) && command != QLatin1String("a~"))
            writes.append(command);
        else if (command.startsWith(QLatin1Char('s')) && command != QLatin1String("s~"))
            writes.append(command);
    return writes;
}

} // namespace

class MapSimTest : public QObject {
    Q_OBJECT
    std::unique_ptr<SimProcess> sim;

    // Reads the table the simulator writes to table.txt, the file named with --table-out, one cell
    // per non-empty line. Until the file exists it returns an empty list, so the QTRY checks keep
    // polling instead of failing.
    QStringList DeviceTable() const
    {
        QFile file(sim->Path(QStringLiteral("table.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The read keeps Button2 disabled until it ends, so waiting for the button is waiting for the
    // read. A complete read leaves exactly MapCells entries in the snapshot.
    void ReadFromDevice()
    {
        Form4->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form4->Button2->isEnabled(), MustHappenWithin);
        QCOMPARE(Form1->MapSnapshot.size(), MapCells);
    }

    // The main window's timers run again after a save; they are stopped here
    // so that no greeting goes out on this bare link.
    void ExpectMainTimersRunning(bool running)
    {
        QCOMPARE(Form1->Timer1->isEnabled(), running);
        QCOMPARE(Form1->Timer2->isEnabled(), running);
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
    }

private slots:
    // The simulator reports live data for column 12, row 7 with output 128, which
    // traceAndLearningFollowTheDevice checks. Both check boxes start cleared, and the grid starts
    // empty with cell (1,1) current, where the first step key lands.
    void init()
    {
        TestDialogs().Clear();
        sim = std::make_unique<SimProcess>();
        QVERIFY(sim->Start({"--table-out", sim->Path(QStringLiteral("table.txt")), "--live-cell", "12,7",
                            "--live-out", "128"}));
        QVERIFY(OpenMainPort(sim->Port()));
        Form1->ReplyBuffer.clear();
        Form1->MapSnapshot.clear();
        Form4->CheckBox1->setChecked(false);
        Form4->CheckBox2->setChecked(false);
        SetDataCells(QString());
        Form4->StringGrid1->setCurrentCell(1, 1);
        FocusMapEditor();
    }
    // Every timer a test may have started is stopped and both windows are given back, so a test
    // that fails midway leaves nothing running into the next one.
    void cleanup()
    {
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Form4->Timer1->setEnabled(false);
        Form1->setEnabled(true);
        Form4->setEnabled(true);
        Form1->CommPortDriver1->ClosePort();
        sim.reset();
    }

    void readEditCellSaveAndReadAgain()
    {
        // Right after the read, the grid must match the device's table cell for cell.
        ReadFromDevice();
        QCOMPARE(DataCells(), DeviceTable());
        // Three edits: a step key, typed digits in the last cell, a popup step.
        QTest::keyClick(Form4->StringGrid1, 'e');
        Form4->StringGrid1->setCurrentCell(25, 35);
        // setCurrentCell takes the row first, so (25, 35) is the grid's last cell. Cell addresses
        // it as (35, 25), and the commands give it zero-based as 34,24.
        QTest::keyClicks(Form4->StringGrid1, "07");
        // Return ends the cell editor that the typing opened, committing "07".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Form4->StringGrid1->setCurrentCell(5, 10);
        Form4->Dec5Q1->trigger();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (3)"));
        // Writes go out in cell-index order, not edit order: 0, then 9 × 25 + 4 = 229, then 34 ×
        // 25 + 24 = 874, although the last cell was edited second. Each a command carries the
        // zero-based column and row and the cell's text, so "07" is sent as typed.
        const QStringList expected{
            "a0,0," + Form4->Cell(1, 1) + "~",
            "a9,4," + Form4->Cell(10, 5) + "~",
            QStringLiteral("a34,24,07~"),
        };

        Form4->Button1Click();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(Form4->Button1->isEnabled()); // the save leaves its button as it was
        // After the save the snapshot equals the grid, which is why the count drops to 0.
        QCOMPARE(Form1->MapSnapshot, DataCells());
        ExpectMainTimersRunning(true);
        QTRY_COMPARE_WITH_TIMEOUT(TableWrites(sim->Commands()), expected, MustHappenWithin);
        QTRY_COMPARE_WITH_TIMEOUT(DeviceTable(), DataCells(), MustHappenWithin);

        // Clearing the grid and reading again shows the device kept the values, including the
        // leading zero of "07".
        const QStringList saved = DataCells();
        SetDataCells(QString());
        ReadFromDevice();
        QCOMPARE(DataCells(), saved);
        QCOMPARE(Form4->Cell(35, 25), QStringLiteral("07"));
    }

    void menuSaveRunsWhileTheButtonIsDisabled()
    {
        ReadFromDevice();
        // A typed digit reaches the cell after the recount: the button still says 0.
        QTest::keyClick(Form4->StringGrid1, '5');
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("5"));
        QVERIFY(!Form4->Button1->isEnabled());
        // The menu save sends the change although the count still reads 0, so it does not rely on
        // the button's count.
        Form4->Savechanhes1->trigger();
        ExpectMainTimersRunning(true);
        QTRY_COMPARE_WITH_TIMEOUT(TableWrites(sim->Commands()), QStringList{"a0,0,5~"}, MustHappenWithin);
        QCOMPARE(Form1->MapSnapshot[0], QStringLiteral("5"));
    }

    void wholeMapSave()
    {
        ReadFromDevice();
        // Going by the commands expected below, every cell is 255 after this, apart from the three
        // set next.
        Form4->Setallcellsto2551Click();
        Form4->SetCell(35, 25, QStringLiteral("3"));
        Form4->SetCell(1, 1, QStringLiteral("17"));
        Form4->SetCell(12, 4, QStringLiteral("0"));
        // The whole-map save runs on Form4->Timer1 every 100 ms. Until it ends, both windows are
        // disabled, the main timers are stopped and the caption names the save.
        Form4->Saveallmap1Click();
        QVERIFY(!Form1->isEnabled());
        QVERIFY(!Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), QStringLiteral("Main PWM map (Saving map \"MAP x PWM\"...)"));
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(!Form1->Timer2->isEnabled());
        QVERIFY(Form4->Timer1->isEnabled());
        QCOMPARE(Form4->Timer1->interval(), 100);
        QVERIFY(!Form4->close()); // nothing stops it halfway
        QVERIFY(Form4->isVisible());

        // The save is over when Timer1 stops. Then the windows, the caption and the main timers
        // are back, and the snapshot equals the grid, leaving the count at 0 and Button1 disabled.
        QTRY_VERIFY_WITH_TIMEOUT(!Form4->Timer1->isEnabled(), MustHappenWithin);
        ExpectMainTimersRunning(true);
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
        QCOMPARE(Form1->MapSnapshot, DataCells());

        // There is one s command per column, numbered from 1 unlike the zero-based a command,
        // followed by the column's MapRows values from row 1 down. So s1 starts with 17, s12 has 0
        // as its fourth value and s35 ends with 3.
        QStringList expected;
        for (int n = 1; n <= MapColumns; ++n) {
            QStringList values;
            for (int r = 1; r <= MapRows; ++r)
                values.append(Form4->Cell(n, r));
            expected.append(QStringLiteral("s%1,%2~").arg(n).arg(values.join(QLatin1Char(','))));
        }
        QTRY_COMPARE_WITH_TIMEOUT(TableWrites(sim->Commands()), expected, MustHappenWithin);
        QTRY_COMPARE_WITH_TIMEOUT(DeviceTable(), DataCells(), MustHappenWithin);
    }

    // Only a snapshot of exactly MapCells entries counts as read. An empty snapshot, part of one,
    // and 900 entries, more than one map holds, must all be refused.
    void incompleteSnapshotSendsNothing_data()
    {
        QTest::addColumn<int>("entries");
        QTest::newRow("never read") << 0;
        QTest::newRow("read under way") << 300;
        QTest::newRow("second read during the first") << 900;
    }
    void incompleteSnapshotSendsNothing()
    {
        QFETCH(int, entries);
        ReadFromDevice();
        Form4->SetCell(2, 2, QStringLiteral("1"));
        // The snapshot is trimmed, or padded with 9s, to the row's size. The grid keeps one
        // changed cell, so each save would have something to send.
        while (Form1->MapSnapshot.size() > entries)
            Form1->MapSnapshot.removeLast();
        while (Form1->MapSnapshot.size() < entries)
            Form1->MapSnapshot.append(QStringLiteral("9"));
        const QStringList snapshot = Form1->MapSnapshot;

        // Each of the three saves (button, menu and whole map) must refuse with ReadFirst, leave
        // the snapshot alone and start no save timer.
        Form4->Button1Click();
        ExpectMainTimersRunning(true);
        Form4->Savechanhes1->trigger();
        ExpectMainTimersRunning(true);
        Form4->Saveallmap1Click();
        QVERIFY(!Form4->Timer1->isEnabled());
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        ExpectMainTimersRunning(true);
        QCOMPARE(TestDialogs().Messages(), QStringList(3, ReadFirst));
        QCOMPARE(Form1->MapSnapshot, snapshot);
        // Give anything sent time to arrive.
        Form1->Send("a~");
        QTRY_VERIFY_WITH_TIMEOUT(sim->Commands().contains(QStringLiteral("a~")), MustHappenWithin);
        // The link delivers in order, so once the marker has arrived any write sent before it
        // would have arrived too.
        QCOMPARE(TableWrites(sim->Commands()), QStringList());
    }

    void closedPortSendsNothing()
    {
        ReadFromDevice();
        Form4->SetCell(2, 2, QStringLiteral("1"));
        // The count is set to 1 before the port closes, so the later checks can see that the
        // refused saves leave it unchanged.
        Form4->CountChangedCells();
        const QStringList snapshot = Form1->MapSnapshot;
        Form1->CommPortDriver1->ClosePort();

        // With the port closed, neither save sends anything, shows a dialog, restarts the main
        // timers or touches the snapshot and the count.
        Form4->Button1Click();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        ExpectMainTimersRunning(false);
        Form4->Saveallmap1Click();
        QVERIFY(!Form4->Timer1->isEnabled());
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        // Enabling the main window again turns on neither its menus nor its timers.
        QVERIFY(MainWindowDisconnected());
        ExpectMainTimersRunning(false);
        QCOMPARE(Form1->MapSnapshot, snapshot);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QVERIFY(TestDialogs().shown.isEmpty());
        QVERIFY(MainWindowDisconnected());
        // Whatever reached the device came before a marker sent on the port opened again.
        QVERIFY(OpenMainPort(sim->Port()));
        Form1->Send("h~");
        QTRY_VERIFY_WITH_TIMEOUT(sim->Commands().contains(QStringLiteral("h~")), MustHappenWithin);
        QCOMPARE(TableWrites(sim->Commands()), QStringList());
    }

    // A cell the device would not take as a value (here a table file's line
    // holding a whole command) stops both saves before anything is sent.
    void cellsThatAreNoValueSendNothing_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QByteArray framing = "9~s2";
        for (int r = 0; r < MapRows; ++r)
            framing += ",0";
        QTest::newRow("framing") << 0 << framing << QString::fromLatin1(framing.left(40) + "...");
        QTest::newRow("above 255") << 874 << QByteArray("256") << QStringLiteral("256");
        QTest::newRow("empty") << 26 << QByteArray() << QString();
        QTest::newRow("sign") << 30 << QByteArray("-1") << QStringLiteral("-1");
        QTest::newRow("blank") << 31 << QByteArray(" 7") << QStringLiteral(" 7");
    }
    void cellsThatAreNoValueSendNothing()
    {
        QFETCH(int, line);
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        ReadFromDevice();
        const QStringList device = DeviceTable();
        Lines lines;
        for (const QString& cell : DataCells())
            lines.append(cell.toLatin1());
        lines[line] = text;
        // When line is 874, the next cell wraps to cell 0. Either way two cells differ from the
        // snapshot, hence "Save changes (2)" later.
        lines[(line + 1) % MapCells] = "07"; // a value as typed, changed as text
        QTemporaryDir dir;
        // The file holds one cell per line joined with CRLF. Loading it puts each text into the
        // grid unchanged, whether or not it is a valid value.
        WriteBytes(dir.filePath("odd.kgrx"), Joined(lines, "\r\n"));
        TestDialogs().fileNames = QStringList{dir.filePath("odd.kgrx")};
        Form4->Loadfromfile1Click();
        QCOMPARE(Form4->Cell(line / MapRows + 1, line % MapRows + 1), QString::fromLatin1(text));
        const QStringList snapshot = Form1->MapSnapshot;
        const QString message = QStringLiteral("Cell [%1,%2] holds \"%3\", which is not a value from 0 to 255.\r"
                                               "Nothing was sent to KOVA.")
                                    .arg(line / MapRows)
                                    .arg(line % MapRows)
                                    .arg(shown);

        // Both saves refuse before sending anything, each with the same message, so the device's
        // table stays as it was before the load.
        Form4->Button1Click();
        ExpectMainTimersRunning(true);
        Form4->Saveallmap1Click();
        QVERIFY(!Form4->Timer1->isEnabled());
        QVERIFY(Form1->isEnabled() && Form4->isEnabled());
        ExpectMainTimersRunning(true);
        QCOMPARE(TestDialogs().Messages(), QStringList(2, message));
        QCOMPARE(Form1->MapSnapshot, snapshot);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (2)"));
        Form1->Send("a~");
        QTRY_VERIFY_WITH_TIMEOUT(sim->Commands().contains(QStringLiteral("a~")), MustHappenWithin);
        QCOMPARE(TableWrites(sim->Commands()), QStringList());
        QCOMPARE(DeviceTable(), device);
    }

    void traceAndLearningFollowTheDevice()
    {
        ReadFromDevice();
        Form4->CheckBox2->setChecked(true);
        QVERIFY(Form4->CheckBox1->isChecked());
        // Twenty a~ requests draw the simulator's live data, and the rewrite counter for the live
        // cell is awaited at 16, not at the number of requests.
        for (int i = 0; i < 20; ++i)
            Form1->Send("a~");
        QTRY_COMPARE_WITH_TIMEOUT(Form1->RewriteCounter[MapCellIndex(12, 7)], 16, MustHappenWithin);
        QCOMPARE(Form1->LiveColumn, 12);
        QCOMPARE(Form1->LiveRow, 7);
        // Cell(13, 8) is zero-based column 12, row 7 in the grid's 1-based addressing. It must
        // hold the reported output 128, while Form5 shows that cell's counter.
        QCOMPARE(Form4->Cell(13, 8), QStringLiteral("128"));
        QCOMPARE(Form5->Cell(12, 7), QStringLiteral("16"));
        QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info (1)"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QTableWidget* grid = Form4->StringGrid1;
        // Model index (8, 13) is row 8, column 13, the same live cell. A pixel just inside its
        // lower-left corner must be painted cyan.
        const QRect live = grid->visualRect(grid->model()->index(8, 13));
        QCOMPARE(grid->viewport()->grab().toImage().pixelColor(live.left() + 2, live.bottom() - 2), QColor(0, 255, 255));
        QVERIFY(TestDialogs().Errors().isEmpty());
    }
};

// The map editor on a pseudo-terminal whose device end goes away halfway
// through a save, or stops answering halfway through a read: what is recorded
// as saved is what the device got, and the read can be tried again.
class MapLinkLossTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyPeer> peer;

    // The figure sent in the one message of an interrupted save, or -1.
    static int SentInMessage(const char* what)
    {
        const QStringList messages = TestDialogs().Messages();
        const QRegularExpression figure(QStringLiteral("^The map was not saved completely: (\\d+) of \\d+ %1 were sent")
                                            .arg(QLatin1String(what)));
        const QRegularExpressionMatch match = messages.size() == 1 ? figure.match(messages[0]) : QRegularExpressionMatch();
        return match.hasMatch() ? match.captured(1).toInt() : -1;
    }

    // The editor's read opens with f~. The reply sends the columns of TestTable in order, MapRows
    // cells each, and a smaller columns value leaves the read short.
    void AnswerRead(int columns = MapColumns)
    {
        QCOMPARE(peer->Read(2), QByteArray("f~"));
        const QStringList table = TestTable();
        for (int c = 0; c < columns; ++c)
            peer->Write(ColumnReply(c, table.mid(c * MapRows, MapRows)));
    }
    // The read is over when MapReading clears, and a full read leaves the snapshot equal to
    // TestTable.
    void ReadThroughPeer()
    {
        Form4->Button2Click();
        AnswerRead();
        QTRY_VERIFY_WITH_TIMEOUT(!Form4->MapReading, MustHappenWithin);
        QCOMPARE(Form1->MapSnapshot, TestTable());
    }
    // Both windows given back after a save, the main window's timers running
    // while the port is open.
    static void VerifySaveEnded()
    {
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QVERIFY(!Form4->Timer1->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        // The main timers are expected back only when the port is still open after the hang-up.
        const bool open = Form1->CommPortDriver1->IsPortOpen();
        QCOMPARE(Form1->Timer1->isEnabled(), open);
        QCOMPARE(Form1->Timer2->isEnabled(), open);
    }

private slots:
    void init()
    {
        TestDialogs().Clear();
        peer = std::make_unique<PtyPeer>();
        QVERIFY(OpenMainPort(peer->Port()));
        Form1->ReplyBuffer.clear();
        Form1->MapSnapshot.clear();
        SetDataCells(QString());
        // Captions are reset because the read tests compare titles with a caption plus a note.
        Form1->setWindowTitle(Form1->MainCaption);
        Form4->setWindowTitle(Form1->MapCaption);
        Form4->Button2->setEnabled(true);
    }
    void cleanup()
    {
        Form4->MapReadComplete();
        StopMainTimers();
        Form4->Timer1->setEnabled(false);
        Form1->setEnabled(true);
        Form4->setEnabled(true);
        CloseMainPort();
        peer.reset();
    }

    void interruptedCellSave()
    {
        ReadThroughPeer();
        QList<int> changed;
        // The 60 changed cells are every 14th index from 3: 3, 17, … up to 59 × 14 + 3 = 829.
        // Index 17, for example, is Cell(1, 18) and goes out as a0,17,255~.
        for (int i = 0; i < 60; ++i) {
            changed.append(i * 14 + 3);
            Form4->SetCell(changed.last() / MapRows + 1, changed.last() % MapRows + 1, QStringLiteral("255"));
        }
        Form4->CountChangedCells();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (60)"));
        // The device end takes 20 commands and then goes away in the middle of the save.
        peer->HangUpAfter(20);
        Form4->Button1Click();
        const QList<QByteArray> got = peer->CommandsBeforeHangUp();
        QCOMPARE(got.size(), 20);
        // The 20 commands taken are the first 20 changed cells, in index order.
        for (int i = 0; i < 20; ++i) {
            const int k = changed[i];
            QCOMPARE(got[i], "a" + QByteArray::number(k / MapRows) + "," + QByteArray::number(k % MapRows) + ",255~");
        }
        // What the terminal took before the hang-up counts as sent, whether
        // the device read it or not: the snapshot, the count and the message
        // agree on one figure, no less than what the device read.
        const int sent = SentInMessage("changed cells");
        QVERIFY2(sent >= 20 && sent < 60, qPrintable(QString::number(sent)));
        // Only the first sent changed cells count as saved in the expected snapshot. For example,
        // 20 sent leaves 40 still to save.
        QStringList saved = TestTable();
        for (int i = 0; i < sent; ++i)
            saved[changed[i]] = QStringLiteral("255");
        QCOMPARE(Form1->MapSnapshot, saved);
        QCOMPARE(Form4->ChangedCount, 60 - sent);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (%1)").arg(60 - sent));
        QVERIFY(Form4->Button1->isEnabled());
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{QStringLiteral("The map was not saved completely: %1 of 60 changed cells were sent to "
                                            "KOVA, the other %2 were not.")
                                 .arg(sent)
                                 .arg(60 - sent)});
        VerifySaveEnded();
    }

    void interruptedWholeMapSave()
    {
        ReadThroughPeer();
        Form4->Setallcellsto2551Click();
        // The peer hangs up after 12 column commands, each s<n> followed by MapRows copies of
        // ,255.
        peer->HangUpAfter(12);
        Form4->Saveallmap1Click();
        QTRY_VERIFY_WITH_TIMEOUT(!Form4->Timer1->isEnabled(), MustHappenWithin);
        const QList<QByteArray> got = peer->CommandsBeforeHangUp();
        QCOMPARE(got.size(), 12);
        for (int n = 1; n <= 12; ++n)
            QCOMPARE(got[n - 1], "s" + QByteArray::number(n) + QByteArray(",255").repeated(MapRows) + "~");
        // As for the cell save: one figure, no less than what the device read.
        const int sent = SentInMessage("columns");
        QVERIFY2(sent >= 12 && sent < MapColumns, qPrintable(QString::number(sent)));
        QStringList saved = TestTable();
        // The saved columns are the first sent ones, counted zero-based as c here. The cells left
        // to save are the rest: with 12 sent, that is (35 − 12) × MapRows.
        for (int c = 0; c < sent; ++c)
            for (int r = 0; r < MapRows; ++r)
                saved[MapCellIndex(c, r)] = QStringLiteral("255");
        QCOMPARE(Form1->MapSnapshot, saved);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (%1)").arg((MapColumns - sent) * MapRows));
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{QStringLiteral("The map was not saved completely: %1 of 35 columns were sent to KOVA, "
                                            "the other %2 were not.")
                                 .arg(sent)
                                 .arg(MapColumns - sent)});
        VerifySaveEnded();
    }

    void interruptedReadCanBeTriedAgain_data()
    {
        // A read can fail in two ways here: the device goes quiet after 20 columns, or the reply
        // for the last column ends the read with an error dialog.
        QTest::addColumn<bool>("lastColumnFails");
        QTest::newRow("silent after 20 columns") << false;
        QTest::newRow("the last column fails") << true;
    }
    void interruptedReadCanBeTriedAgain()
    {
        QFETCH(bool, lastColumnFails);
        // ReadWatch is held, so it only ticks when the test calls Tick after moving Clock.
        const HeldTimers held{Form4->ReadWatch}; // ticked by hand below
        const QString note = QStringLiteral(" (Reading map \"MAP x PWM\"...)");
        Form4->Button2Click();
        if (lastColumnFails) {
            AnswerRead(MapColumns - 1);
            // After 34 good columns the peer sends this reply for the last one. It must raise
            // exactly the error shown and give Button2 back.
            peer->Write("e34,1,2~");
            QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Errors(), QStringList{"List index out of bounds (3)"}, MustHappenWithin);
            QVERIFY(Form4->Button2->isEnabled());
        } else {
            AnswerRead(20);
            QTRY_COMPARE_WITH_TIMEOUT(Form1->MapSnapshot.size(), 20 * MapRows, MustHappenWithin);
            // A second short of the limit after the last column reply, however long the machine took since.
            Clock::Advance(Form4->ReadReplyTime + Form4->ReadWatchLimit - 1000 - Clock::Now());
            Form4->ReadWatch->Tick();
            QVERIFY(!Form4->Button2->isEnabled());
            QCOMPARE(Form4->windowTitle(), Form1->MapCaption + note);
        }
        // Moving on by a whole limit puts the tick past it in both rows. The watch then gives up
        // with the message, restores the caption and Button2, and stops.
        Clock::Advance(Form4->ReadWatchLimit);
        Form4->ReadWatch->Tick();
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"The map was not read completely from KOVA.\rPress \"Read Map\" to read it again."});
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        QVERIFY(Form4->Button2->isEnabled());
        QVERIFY(!Form4->ReadWatch->isEnabled());

        // The main menu's opener reads again, although the grid is filled.
        QVERIFY(!Form4->Cell(1, 1).isEmpty());
        // The main window's caption carries the note during this read, and afterwards it is plain
        // again with Gpaph1 enabled.
        Form1->MAPxPWM1Click();
        QCOMPARE(Form1->windowTitle(), Form1->MainCaption + note);
        AnswerRead();
        QTRY_VERIFY_WITH_TIMEOUT(!Form4->MapReading, MustHappenWithin);
        QCOMPARE(Form1->MapSnapshot, TestTable());
        QCOMPARE(Form1->windowTitle(), Form1->MainCaption);
        QVERIFY(Form1->Gpaph1->isEnabled());

        // And "Read Map" works as before.
        ReadThroughPeer();
        QVERIFY(Form4->Button2->isEnabled());
        // The second round of reads adds no message; the only one is the earlier incomplete-read
        // notice.
        QCOMPARE(TestDialogs().Messages().size(), 1);
        Form4->hide();
    }
};

KOVA_TEST(MapSimTest)
KOVA_TEST(MapLinkLossTest)
#include "test_map_sim.moc"
