// A faulty device against the link: failing replies while a box is open,
// floods of failing and stray replies, and the simulator's bootloader asked
// for more than one message can carry.
#include "app/Unit1.h"
#include "link/ReplyCutter.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "support/FakeDialogs.h"
#include "support/LinkFixture.h"
#include "support/MapFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "support/TextFiles.h"
#include "support/Waits.h"
#include "toolkit/TextLines.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A live-data reply with MAP pressure `map`; without its last field (the air
// temperature) its handler fails after the labels before that field.
QByteArray LiveReply(int map, bool complete = true)
{
    return "r" + QByteArray::number(map) + ",2345,1500,128,130,12,7,45,0,1,1000" + (complete ? ",31~" : "~");
}

void ResetMainWindow()
{
    CloseMainPort();
    StopMainTimers();
    if (Form1->ConfigWatch)
        Form1->ConfigWatch->setEnabled(false);
    Form4->Timer1->setEnabled(false);
    Form1->setEnabled(true);
    Form4->setEnabled(true);
    Form1->setWindowTitle(Form1->MainCaption);
    Form1->ReplyBuffer.clear();
    Form1->ConfigLines.clear();
    Form1->ConfigDownloading = false;
    Form1->MapSnapshot.clear();
    TestDialogs().Clear();
}

} // namespace

class LinkFaultsTest : public QObject {
    Q_OBJECT
private slots:
    void init() { ResetMainWindow(); }
    void cleanup() { ResetMainWindow(); }

    // A device that keeps sending a live reply without its last field: the
    // first error box stays the only one, the panel behind it keeps the last
    // values, a download's end still gets its save dialog, and once the box
    // is closed the next failure shows its error again.
    void failingRepliesWhileTheErrorBoxIsOpen()
    {
        QTemporaryDir dir;
        PtyPeer peer;
        QVERIFY(OpenMainPort(peer.Port()));
        peer.Write(LiveReply(10));
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Label5->text(), QStringLiteral("10"), MustHappenWithin);
        const QString airTemp = Form1->Label16->text(), outVolts = Form1->Label25->text();
        QCOMPARE(airTemp, QStringLiteral("31"));

        TestDialogs().fileNames = {dir.filePath("saved.kvx")};
        int errorBoxes = 0;
        bool done = false;
        QStringList panel;
        TestDialogs().whileShown = [&](const FakeDialogs::Shown& shown) {
            if (shown.kind != QLatin1String("error") || errorBoxes++ > 0)
                return;
            QByteArray flood;
            for (int map = 101; map <= 200; ++map)
                flood += LiveReply(map, false);
            peer.Write(flood);
            (void)QTest::qWaitFor([] { return Form1->Label5->text() == QLatin1String("200"); }, MustHappenWithin);
            panel = {Form1->Label5->text(), Form1->Label16->text(), Form1->Label25->text()};
            // A download that ends while the box is open is saved all the same.
            peer.Write("zline 0~zline,1~x~");
            (void)QTest::qWaitFor([] { return !TestDialogs().Texts("save").isEmpty(); }, MustHappenWithin);
            done = true;
        };
        peer.Write(LiveReply(100, false));
        QTRY_VERIFY_WITH_TIMEOUT(done, MustHappenWithin);
        QCOMPARE(errorBoxes, 1);
        QCOMPARE(TestDialogs().Errors().size(), 1);
        QCOMPARE(panel, (QStringList{"200", airTemp, outVolts}));
        QCOMPARE(TestDialogs().Texts("save").size(), 1);
        QCOMPARE(FileBytes(dir.filePath("saved.kvx")), QByteArray("line 0\r\nline,1\r\n"));

        TestDialogs().whileShown = nullptr;
        peer.Write(LiveReply(201, false));
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Errors().size(), 2, MustHappenWithin);
        QCOMPARE(TestDialogs().Errors().at(1), TestDialogs().Errors().at(0));
        QCOMPARE(Form1->Label5->text(), QStringLiteral("201"));
    }

    // A reply that arrives while a window is open opens no second window of
    // that kind; a window of another kind it still opens.
    void repliesDoNotStackWindows_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("inside");
        QTest::addColumn<QStringList>("kinds");
        const QByteArray failing = LiveReply(1, false), oldFirmware = "q1.4,KV1,500~";
        QTest::newRow("error, then a failing reply") << failing << failing << QStringList{"error"};
        QTest::newRow("error, then x") << failing << QByteArray("x~") << QStringList{"error", "save"};
        QTest::newRow("save, then x") << QByteArray("x~") << QByteArray("x~") << QStringList{"save"};
        QTest::newRow("save, then a failing reply") << QByteArray("x~") << failing << QStringList{"save", "error"};
        QTest::newRow("message, then c") << QByteArray("c~") << QByteArray("c~") << QStringList{"message"};
        // The second greeting's question is answered No without a box; the
        // message that follows a No is a window of another kind.
        QTest::newRow("question, then q") << oldFirmware << oldFirmware << QStringList{"question", "message", "message"};
    }
    void repliesDoNotStackWindows()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, inside);
        QFETCH(QStringList, kinds);
        bool received = false;
        TestDialogs().whileShown = [&](const FakeDialogs::Shown&) {
            if (!std::exchange(received, true))
                Receive(inside);
        };
        Receive(first);
        QStringList shown;
        for (const FakeDialogs::Shown& s : TestDialogs().shown)
            shown.append(s.kind);
        QCOMPARE(shown, kinds);
    }

    // A reply's window opens beside a window of its kind that the user has
    // open: a download that ends while the user names a table file is saved
    // too, and an upload's end is told while the user reads why a table file
    // was refused. A reply's own window still keeps a flood of the same
    // replies out.
    void replyWindowsOpenBesideTheUsersOwn()
    {
        QTemporaryDir dir;
        const QString table = dir.filePath("table.kgrx"), config = dir.filePath("config.kvx");
        Form1->S3Click();
        Receive("zline 0~zline,1~");
        // Inside the first window of a kind the device sends `first`, inside
        // every later one `then`.
        const auto sendInside = [](const QString& kind, const QByteArray& first, const QByteArray& then) {
            return [kind, first, then, count = 0](const FakeDialogs::Shown& shown) mutable {
                if (shown.kind == kind)
                    Receive(++count == 1 ? first : then);
            };
        };
        // The reply's dialog opens inside the user's and takes the first name.
        TestDialogs().fileNames = {config, table};
        TestDialogs().whileShown = sendInside("save", "x~", "x~x~x~");
        Form4->Savetofile1->trigger();
        QCOMPARE(TestDialogs().Texts("save").size(), 2);
        QCOMPARE(FileBytes(config), QByteArray("line 0\r\nline,1\r\n"));
        QCOMPARE(ReadLineFile(table, MapColumns * MapRows).value_or(QList<QByteArray>()).size(), MapColumns * MapRows);
        QVERIFY(Form1->isEnabled());

        TestDialogs().Clear();
        const QString refused = dir.filePath("short.kgrx");
        WriteBytes(refused, "1\r\n2\r\n");
        TestDialogs().fileNames = {refused};
        TestDialogs().whileShown = sendInside("message", "c~", "c~c~");
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().Messages(),
                 (QStringList{"Incorrect GRX table file.", "The configuration file is loaded successfully."}));
    }

    // Many failing replies in every chunk: each chunk's replies are handled
    // in its own receive event, and the buffer never grows past its bound.
    void floodOfFailingReplies()
    {
        PtyPeer peer;
        QVERIFY(OpenMainPort(peer.Port()));
        qsizetype largest = 0;
        TestDialogs().whileShown = [&](const FakeDialogs::Shown&) {
            largest = std::max(largest, Form1->ReplyBuffer.size());
        };
        constexpr int count = 20000;
        QByteArray flood;
        for (int i = 0; i < count; ++i)
            flood += "r" + QByteArray::number(i) + ",bad~";
        peer.Write(flood + LiveReply(77));
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Label5->text(), QStringLiteral("77"), MustHappenWithin);
        QCOMPARE(TestDialogs().Errors().size(), count);
        QVERIFY2(largest <= MaxPartialReply + Form1->CommPortDriver1->InBufSize,
                 qPrintable(QString::number(largest)));
        QVERIFY(Form1->ReplyBuffer.isEmpty());
    }

    // Column and configuration-line replies that nobody asked for: the
    // device copy of the table and the line list stop at their caps, the
    // rest of each reply still works, and neither list passes as complete.
    void floodOfStrayTableAndLineReplies()
    {
        QTemporaryDir dir;
        PtyPeer peer;
        QVERIFY(OpenMainPort(peer.Port()));
        Form4->Button2->setEnabled(false);
        Form4->Button1->setText(QStringLiteral("Save changes (9)"));
        const QStringList table = TestTable();
        QByteArray flood;
        for (int round = 0; round < 40; ++round) {
            for (int c = 0; c < MapColumns; ++c)
                flood += ColumnReply(c, table.mid(c * MapRows, MapRows));
            for (int line = 0; line < 10; ++line)
                flood += "zround " + QByteArray::number(round) + "," + QByteArray::number(line) + "~";
        }
        // The last column once more, with values of its own: the grid takes
        // them, and the read ends.
        const QStringList last(MapRows, QStringLiteral("7"));
        peer.Write(flood + ColumnReply(MapColumns - 1, last) + LiveReply(88));
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Label5->text(), QStringLiteral("88"), MustHappenWithin);
        QVERIFY(TestDialogs().shown.isEmpty());
        QCOMPARE(Form1->MapSnapshot.size(), MapSnapshotLimit);
        QCOMPARE(Form1->ConfigLines.size(), TForm1::ConfigLineLimit);
        QCOMPARE(Form1->ConfigLines.constLast(), QByteArray("round 13,0"));
        QCOMPARE(DataCells().mid(0, (MapColumns - 1) * MapRows), table.mid(0, (MapColumns - 1) * MapRows));
        QCOMPARE(DataCells().mid((MapColumns - 1) * MapRows), last);
        QVERIFY(Form4->Button2->isEnabled());
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));

        Form4->Saveallmap1Click();
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"The map has not been read from KOVA yet.\rPress \"Read Map\" first."});
        QVERIFY(Form1->isEnabled() && Form4->isEnabled());

        // A download's end saves what the list holds: one line too many for an upload.
        TestDialogs().fileNames = {dir.filePath("saved.kvx")};
        peer.Write("x~");
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Texts("save").size(), 1, MustHappenWithin);
        QVERIFY(!ReadLineFile(dir.filePath("saved.kvx"), TForm1::ConfigLineCount));
    }

    // The simulator's bootloader asked to read 65,535 bytes of flash: the
    // answer cannot fit one message, so it is a framed refusal.
    void simulatorRefusesAReadTooLongForOneMessage()
    {
        SimProcess sim;
        QVERIFY(sim.Start({"--bootloader"}));
        QSerialPort port(sim.Port());
        QVERIFY(port.open(QIODevice::ReadWrite));
        const auto exchange = [&port](unsigned char sequence, const QByteArray& body) {
            QByteArray message("\x1b");
            message += char(sequence);
            message += char(body.size() >> 8);
            message += char(body.size() & 0xFF);
            message += '\x0e';
            message += body;
            char sum = 0;
            for (const char c : message)
                sum ^= c;
            port.write(message + sum);
            QByteArray answer;
            const auto complete = [&] {
                return answer.size() >= 5
                    && answer.size() >= 6 + (quint8(answer[2]) << 8 | quint8(answer[3]));
            };
            while (!complete() && port.waitForReadyRead(MustHappenWithin))
                answer += port.readAll();
            return answer;
        };
        const QByteArray refusal = exchange(7, QByteArray("\x14\xff\xff\x20", 4));
        QCOMPARE(refusal, QByteArray("\x1b\x07\x00\x02\x0e\x14\xc0\xc4", 8));
        // Still in step: a read that fits gets its bytes.
        const QByteArray answer = exchange(8, QByteArray("\x14\x00\x04\x20", 4));
        QCOMPARE(answer.size(), 6 + 7);
        QCOMPARE(answer.mid(1, 6), QByteArray("\x08\x00\x07\x0e\x14\x00", 6));
    }
};

KOVA_TEST(LinkFaultsTest)
#include "test_link_faults.moc"
