// The map editor against the device simulator over a pseudo-terminal: the
// read, the cell save, the whole-map save, saves that must send nothing, and
// the trace and learning from the device's live data.
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "map/Unit5.h"
#include "support/FakeDialogs.h"
#include "support/LinkFixture.h"
#include "support/MapFixture.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace {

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

    QStringList DeviceTable() const
    {
        QFile file(sim->Path(QStringLiteral("table.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    void ReadFromDevice()
    {
        Form4->Button2Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form4->Button2->isEnabled(), 5000);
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
        ReadFromDevice();
        QCOMPARE(DataCells(), DeviceTable());
        // Three edits: a step key, typed digits in the last cell, a popup step.
        QTest::keyClick(Form4->StringGrid1, 'e');
        Form4->StringGrid1->setCurrentCell(25, 35);
        QTest::keyClicks(Form4->StringGrid1, "07");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Form4->StringGrid1->setCurrentCell(5, 10);
        Form4->Dec5Q1->trigger();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (3)"));
        const QStringList expected{
            "a0,0," + Form4->Cell(1, 1) + "~",
            "a9,4," + Form4->Cell(10, 5) + "~",
            QStringLiteral("a34,24,07~"),
        };

        Form4->Button1Click();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(Form4->Button1->isEnabled()); // the save leaves its button as it was
        QCOMPARE(Form1->MapSnapshot, DataCells());
        ExpectMainTimersRunning(true);
        QTRY_COMPARE(TableWrites(sim->Commands()), expected);
        QTRY_COMPARE(DeviceTable(), DataCells());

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
        Form4->Savechanhes1->trigger();
        ExpectMainTimersRunning(true);
        QTRY_COMPARE(TableWrites(sim->Commands()), QStringList{"a0,0,5~"});
        QCOMPARE(Form1->MapSnapshot[0], QStringLiteral("5"));
    }

    void wholeMapSave()
    {
        ReadFromDevice();
        Form4->Setallcellsto2551Click();
        Form4->SetCell(35, 25, QStringLiteral("3"));
        Form4->SetCell(1, 1, QStringLiteral("17"));
        Form4->SetCell(12, 4, QStringLiteral("0"));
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

        QTRY_VERIFY_WITH_TIMEOUT(!Form4->Timer1->isEnabled(), 10000);
        ExpectMainTimersRunning(true);
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
        QCOMPARE(Form1->MapSnapshot, DataCells());

        QStringList expected;
        for (int n = 1; n <= MapColumns; ++n) {
            QStringList values;
            for (int r = 1; r <= MapRows; ++r)
                values.append(Form4->Cell(n, r));
            expected.append(QStringLiteral("s%1,%2~").arg(n).arg(values.join(QLatin1Char(','))));
        }
        QTRY_COMPARE(TableWrites(sim->Commands()), expected);
        QTRY_COMPARE(DeviceTable(), DataCells());
    }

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
        while (Form1->MapSnapshot.size() > entries)
            Form1->MapSnapshot.removeLast();
        while (Form1->MapSnapshot.size() < entries)
            Form1->MapSnapshot.append(QStringLiteral("9"));
        const QStringList snapshot = Form1->MapSnapshot;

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
        QTRY_VERIFY(sim->Commands().contains(QStringLiteral("a~")));
        QCOMPARE(TableWrites(sim->Commands()), QStringList());
    }

    void closedPortSendsNothing()
    {
        ReadFromDevice();
        Form4->SetCell(2, 2, QStringLiteral("1"));
        Form4->CountChangedCells();
        const QStringList snapshot = Form1->MapSnapshot;
        Form1->CommPortDriver1->ClosePort();

        Form4->Button1Click();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        ExpectMainTimersRunning(false);
        Form4->Saveallmap1Click();
        QVERIFY(!Form4->Timer1->isEnabled());
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form4->isEnabled());
        QCOMPARE(Form4->windowTitle(), Form1->MapCaption);
        ExpectMainTimersRunning(false);
        QCOMPARE(Form1->MapSnapshot, snapshot);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QVERIFY(TestDialogs().shown.isEmpty());
        QTest::qWait(200);
        QCOMPARE(TableWrites(sim->Commands()), QStringList());
    }

    void traceAndLearningFollowTheDevice()
    {
        ReadFromDevice();
        Form4->CheckBox2->setChecked(true);
        QVERIFY(Form4->CheckBox1->isChecked());
        for (int i = 0; i < 20; ++i)
            Form1->Send("a~");
        QTRY_COMPARE(Form1->RewriteCounter[MapCellIndex(12, 7)], 16);
        QCOMPARE(Form1->LiveColumn, 12);
        QCOMPARE(Form1->LiveRow, 7);
        QCOMPARE(Form4->Cell(13, 8), QStringLiteral("128"));
        QCOMPARE(Form5->Cell(12, 7), QStringLiteral("16"));
        QCOMPARE(Form4->Button3->text(), QStringLiteral("clear cells info (1)"));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        QTableWidget* grid = Form4->StringGrid1;
        const QRect live = grid->visualRect(grid->model()->index(8, 13));
        QCOMPARE(grid->viewport()->grab().toImage().pixelColor(live.left() + 2, live.bottom() - 2), QColor(0, 255, 255));
        QVERIFY(TestDialogs().Errors().isEmpty());
    }
};

KOVA_TEST(MapSimTest)
#include "test_map_sim.moc"
