// The serial link: field splitting, cutting and dispatch, the port list, and
// the serial component over real pseudo-terminals.
#include "app/Unit1.h"
#include "link/Fields.h"
#include "link/PortList.h"
#include "link/ReplyCutter.h"
#include "link/ReplyTable.h"
#include "support/FakeDialogs.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"

#include <QLocale>
#include <QTest>

using Fields = QList<QByteArray>;
using Reply = QPair<char, QByteArray>;

namespace {
// Cuts the buffer and records every reply; a reply of kind '!' fails.
QList<Reply> Cut(QByteArray& buffer)
{
    // Each reply is recorded before the callback can throw, so a failing '!' reply still shows in
    // the result. Swallowing ERangeError lets the caller check what CutReplies left in the buffer
    // after the failure.
    QList<Reply> replies;
    try {
        CutReplies(buffer, [&](char kind, const QByteArray& payload) {
            replies.append({kind, payload});
            if (kind == '!')
                throw ERangeError();
        });
    } catch (const ERangeError&) {
    }
    return replies;
}

void ResetMainWindow()
{
    // The port is closed and both timers stopped before ReplyBuffer is cleared, so nothing can
    // refill the buffer once it has been emptied. Clearing the dialog record makes Errors() count
    // only the boxes of the current test.
    Form1->CommPortDriver1->ClosePort();
    Form1->Timer1->setEnabled(false);
    Form1->Timer2->setEnabled(false);
    Form1->ReplyBuffer.clear();
    TestDialogs().Clear();
}
} // namespace

class LinkTest : public QObject {
    Q_OBJECT
private slots:
    // Resetting in both init and cleanup leaves the shared Form1 clean even when a test stops
    // partway through.
    void init() { ResetMainWindow(); }
    void cleanup() { ResetMainWindow(); }

    // A blank splits like a comma, but "1, " gives only {"1"} while "1," keeps an empty last
    // field. For example, "1.5,KV 12,500" yields four fields because the unquoted blank in the
    // serial splits it.
    void splitsFields_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Fields>("fields");
        QTest::newRow("two") << QByteArray("1,2") << Fields{"1", "2"};
        QTest::newRow("empty between") << QByteArray("1,,2") << Fields{"1", "", "2"};
        QTest::newRow("blank after comma") << QByteArray("1, 2") << Fields{"1", "2"};
        QTest::newRow("blank before comma") << QByteArray("1 ,2") << Fields{"1", "2"};
        QTest::newRow("blank separates") << QByteArray("1 2") << Fields{"1", "2"};
        QTest::newRow("trailing comma") << QByteArray("1,") << Fields{"1", ""};
        QTest::newRow("comma then blank at end") << QByteArray("1, ") << Fields{"1"};
        QTest::newRow("leading comma") << QByteArray(",1") << Fields{"", "1"};
        QTest::newRow("empty") << QByteArray("") << Fields{};
        QTest::newRow("blanks only") << QByteArray(" \t\r\n") << Fields{};
        QTest::newRow("leading blanks") << QByteArray("  \r\n5,6") << Fields{"5", "6"};
        QTest::newRow("quoted comma") << QByteArray("\"a,b\",c") << Fields{"a,b", "c"};
        QTest::newRow("quoted blank") << QByteArray("\"KV 12\",500") << Fields{"KV 12", "500"};
        QTest::newRow("doubled quote") << QByteArray("\"a\"\"b\"") << Fields{"a\"b"};
        QTest::newRow("empty quotes") << QByteArray("\"\",1") << Fields{"", "1"};
        QTest::newRow("unclosed quote") << QByteArray("\"abc") << Fields{"ab"};
        QTest::newRow("text after quote") << QByteArray("\"a\"b,c") << Fields{"a", "b", "c"};
        // The explicit length 6 keeps the NUL inside the array, so this row checks that splitting
        // stops there and ",3" is never read.
        QTest::newRow("NUL ends the text") << QByteArray("1,2\0,3", 6) << Fields{"1", "2"};
        QTest::newRow("high bytes") << QByteArray("\xe9t\xe9,1") << Fields{"\xe9t\xe9", "1"};
        QTest::newRow("serial with blank") << QByteArray("1.5,KV 12,500") << Fields{"1.5", "KV", "12", "500"};
    }
    void splitsFields()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Fields, fields);
        // QCOMPARE on the two lists compares them element by element, so both the count and the
        // order of fields must match.
        QCOMPARE(SplitFields(payload), fields);
    }

    void fieldsReadByNumber()
    {
        // With three fields the valid indexes are 0 to 2. Int(1) fails on "x" with EConvertError,
        // and index 3 fails with EListError, whose message contains the index.
        const TFields fields("12,x,-3");
        QCOMPARE(fields.Int(0), 12);
        QCOMPARE(fields.Int(2), -3);
        QVERIFY_THROWS_EXCEPTION(EConvertError, fields.Int(1));
        try {
            fields[3];
            QFAIL("no error");
        } catch (const EListError& e) {
            QCOMPARE(e.Message(), QStringLiteral("List index out of bounds (3)"));
        }
        // Empty text has no fields, so even index 0 is out of bounds.
        QVERIFY_THROWS_EXCEPTION(EListError, TFields("")[0]);
    }

    void cutsReplies()
    {
        // Both complete replies are handed out in order, and nothing is left in the buffer.
        QByteArray buffer("b100~b120~");
        QCOMPARE(Cut(buffer), (QList<Reply>{{'b', "100"}, {'b', "120"}}));
        QVERIFY(buffer.isEmpty());

        // A reply without "~" stays in the buffer across calls and is handed out once, only when
        // its "~" arrives.
        buffer = "b1";
        QVERIFY(Cut(buffer).isEmpty());
        buffer += "00";
        QVERIFY(Cut(buffer).isEmpty());
        buffer += "~";
        QCOMPARE(Cut(buffer), (QList<Reply>{{'b', "100"}}));

        // The byte after each "~" is always taken as the kind, even when it is "~" itself. So
        // "~x~q" gives '~' and 'x', each with an empty payload, and leaves "q" waiting.
        buffer = "~x~q";
        QCOMPARE(Cut(buffer), (QList<Reply>{{'~', ""}, {'x', ""}}));
        QCOMPARE(buffer, QByteArray("q"));

        // A line end after "~" becomes the next reply's kind.
        buffer = "q1.5,A,500~\r\nr1~\r\n";
        QCOMPARE(Cut(buffer), (QList<Reply>{{'q', "1.5,A,500"}, {'\r', "\nr1"}}));
        QCOMPARE(buffer, QByteArray("\r\n"));
    }

    void failingRouteKeepsCompleteRepliesAndBoundsTheRest()
    {
        // The '!' reply throws from the callback. Replies up to and including it are recorded, and
        // the unread "b3~b4" stays for the next call.
        QByteArray buffer("b1~!2~b3~b4");
        QCOMPARE(Cut(buffer), (QList<Reply>{{'b', "1"}, {'!', "2"}}));
        QCOMPARE(buffer, QByteArray("b3~b4"));
        buffer += "~";
        QCOMPARE(Cut(buffer), (QList<Reply>{{'b', "3"}, {'b', "4"}}));

        // The bound holds when a reply fails too: a run without "~" behind the
        // last complete reply goes once it is too long, the complete reply stays.
        buffer = "!1~b2~" + QByteArray(MaxPartialReply, 'n');
        // The buffer holds "b2~" (3 bytes) plus exactly MaxPartialReply bytes with no "~". A run
        // at the bound is kept in full.
        Cut(buffer);
        QCOMPARE(buffer.size(), 3 + MaxPartialReply);
        buffer = "!1~b2~" + QByteArray(MaxPartialReply + 1, 'n');
        // One byte past the bound drops the run, but "b2~" remains because cutting stopped at the
        // failed '!'.
        Cut(buffer);
        QCOMPARE(buffer, QByteArray("b2~"));
    }

    void longRunWithoutEndIsDropped()
    {
        // Exactly MaxPartialReply bytes without "~" are kept. One more byte clears the whole
        // buffer, and the next reply is then cut with no leftover in front of it.
        QByteArray buffer(MaxPartialReply, 'n');
        QVERIFY(Cut(buffer).isEmpty());
        QCOMPARE(buffer.size(), MaxPartialReply);
        buffer += "n";
        Cut(buffer);
        QVERIFY(buffer.isEmpty());
        buffer = "b5~";
        QCOMPARE(Cut(buffer), (QList<Reply>{{'b', "5"}}));
    }

    void kindsAreTestedInOrder()
    {
        QByteArray kinds;
        // ReplyRoutes is read in its declared order, and the expected string pins that order.
        for (const ReplyRoute& route : ReplyRoutes)
            kinds += route.kind;
        QCOMPARE(kinds, QByteArray("qgxzchvmdnblkjer"));
        QVERIFY(FindReplyHandler('r') == &TForm1::LiveDataReply);
        // Lookup is case-sensitive, so 'Q' finds nothing even though 'q' is routed. A '~' kind
        // also finds no handler.
        QVERIFY(FindReplyHandler('Q') == nullptr);
        QVERIFY(FindReplyHandler('~') == nullptr);
    }

    void dispatcherGoesOnAfterFailingReplies()
    {
        // Each failing "r" refreshes its first label and shows its error; the
        // replies behind it are handled in the same receive event.
        Receive("Qjunk~r11,bad~r22,1000,0,0,0,0,0,0,0,0,0,0~r33,worse~r44");
        QCOMPARE(Form1->Label5->text(), QStringLiteral("33"));
        QCOMPARE(Form1->Label2->text(), QStringLiteral("1"));
        QCOMPARE(TestDialogs().Errors(),
                 (QStringList{"'bad' is not a valid floating point value.", "'worse' is not a valid floating point value."}));
        QCOMPARE(Form1->ReplyBuffer, QByteArray("r44"));
        // A failing reply followed by a run without "~" past the bound: the run goes.
        Receive(",bad~" + QByteArray(MaxPartialReply + 1, 'n'));
        QCOMPARE(Form1->Label5->text(), QStringLiteral("44"));
        QCOMPARE(TestDialogs().Errors().size(), 3);
        QVERIFY(Form1->ReplyBuffer.isEmpty());
    }

    void portListIsSortedWithTheLastSelected()
    {
        // EnumerateSerialPorts is a replaceable function. The real one is saved here and put back
        // at the end.
        const auto saved = EnumerateSerialPorts;
        EnumerateSerialPorts = [] {
            return QStringList{"/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyS2", "/tmp/kova-sim"};
        };
        Form1->FormCreate();
        QStringList items;
        for (int i = 0; i < Form1->ComboBox1->count(); ++i)
            items << Form1->ComboBox1->itemText(i);
        // Sorting is by plain string order, so "/dev/ttyS10" comes before "/dev/ttyS2". The last
        // entry is the one left selected.
        QCOMPARE(items, (QStringList{"/dev/ttyS10", "/dev/ttyS2", "/dev/ttyUSB1", "/tmp/kova-sim"}));
        QCOMPARE(Form1->ComboBox1->currentText(), QStringLiteral("/tmp/kova-sim"));

        EnumerateSerialPorts = [] { return QStringList{}; };
        Form1->FormCreate();
        QCOMPARE(Form1->ComboBox1->count(), 0);
        // With no ports the combo box is empty and has no current index.
        QCOMPARE(Form1->ComboBox1->currentIndex(), -1);
        EnumerateSerialPorts = saved;
    }

    void failedEnumerationShowsTheSystemError()
    {
        const auto saved = EnumerateSerialPorts;
        EnumerateSerialPorts = []() -> QStringList { throw EOSError(13, "Permission denied"); };
        // MapCaption is cleared first, so the later check proves that FormCreate set it again
        // despite the enumeration error.
        Form1->MapCaption.clear();
        // Guarded runs FormCreate and turns the thrown EOSError into an error box, whose text
        // includes the code and the system message.
        Guarded([] { Form1->FormCreate(); });
        EnumerateSerialPorts = saved;
        QCOMPARE(TestDialogs().Errors(), QStringList{"System Error.  Code: 13.\r\nPermission denied."});
        QCOMPARE(Form1->ComboBox1->count(), 0);
        QCOMPARE(Form1->MapCaption, QStringLiteral("Main PWM map"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("KOVA Writer 1.5"));
    }

    void extraPortsComeFromTheEnvironment()
    {
        // The list is colon-separated. A blank stays inside a name, and the empty entries from
        // "::" are skipped. The variable is reset right after the read, before any check can
        // return early.
        qputenv("KOVA_EXTRA_PORTS", "/tmp/a:/tmp/b c::");
        const QStringList ports = SystemSerialPorts();
        qputenv("KOVA_EXTRA_PORTS", "");
        QVERIFY(ports.contains("/tmp/a"));
        QVERIFY(ports.contains("/tmp/b c"));
        QVERIFY(!ports.contains(""));
    }

    void captionAndSizeUnderACommaLocale()
    {
        const QLocale saved;
        // The French locale uses a comma as the decimal separator. The checks show that the
        // caption and the firmware version still read as 1.5 under it, and the default locale is
        // restored before those checks.
        QLocale::setDefault(QLocale(QLocale::French));
        Form1->FormCreate();
        QLocale::setDefault(saved);
        QCOMPARE(Form1->MainCaption, QStringLiteral("KOVA Writer 1.5"));
        QCOMPARE(Form1->windowTitle(), QStringLiteral("KOVA Writer 1.5"));
        QCOMPARE(ClientWidth(Form1), 306);
        QCOMPARE(ClientHeight(Form1), 200);
        QCOMPARE(Form1->RequiredFirmwareVersion, 1.5);
    }

    void componentTalksBothWaysOverAPseudoTerminal()
    {
        PtyPeer peer;
        QVERIFY(peer.IsValid());
        TCommPortDriver* port = Form1->CommPortDriver1;
        // SendText on a closed port returns false.
        QVERIFY(!port->SendText("s~"));
        port->PortName = peer.Port();
        QVERIFY(port->OpenPort());
        QVERIFY(port->OpenPort()); // already open: true at once
        QVERIFY(port->SendText("s~a~"));
        // The peer receives exactly the four bytes that were sent, in one piece.
        QCOMPARE(peer.Read(4), QByteArray("s~a~"));

        // Device text arrives byte for byte, 8-bit included.
        peer.Write("r5\xe9");
        // The reply is split over two writes, so it must be put back together in ReplyBuffer. Byte
        // 0xE9 arrives as a single Latin-1 character.
        peer.Write(",1000,0,0,0,0,0,0,0,0,0,0~");
        QTRY_COMPARE_WITH_TIMEOUT(Form1->Label5->text(), QString::fromLatin1("5\xe9"), MustHappenWithin);

        // A partial reply does not survive a close.
        peer.Write("r99");
        // Waiting until the partial reply is actually buffered keeps the empty check after the
        // disconnect from passing trivially.
        QTRY_COMPARE_WITH_TIMEOUT(Form1->ReplyBuffer, QByteArray("r99"), MustHappenWithin);
        Form1->Button1Click(); // disconnect
        QVERIFY(!port->IsPortOpen());
        QVERIFY(Form1->ReplyBuffer.isEmpty());

        port->PortName = QStringLiteral("/nonexistent/tty");
        // Opening a path that does not exist returns false.
        QVERIFY(!port->OpenPort());
    }

    void boxOpenedByAHandlerDoesNotStopTheLink()
    {
        PtyPeer peer;
        QVERIFY(OpenMainPort(peer.Port()));
        QString seenInsideTheBox;
        // whileShown runs inside the error box's event loop. It sends a second reply and waits
        // until that reply is handled, which shows the link still works while the box is open. The
        // result of qWaitFor is ignored because the later QCOMPARE catches a timeout.
        TestDialogs().whileShown = [&](const FakeDialogs::Shown&) {
            // The box's own event loop: replies keep coming and are handled.
            peer.Write("r77,1000,0,0,0,0,0,0,0,0,0,0~");
            (void)QTest::qWaitFor([] { return Form1->Label5->text() == QLatin1String("77"); }, MustHappenWithin);
            seenInsideTheBox = Form1->Label5->text();
        };
        // This reply fails on "bad", which opens the box that whileShown acts on.
        peer.Write("r1,bad~");
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Errors().size(), 1, MustHappenWithin);
        QCOMPARE(seenInsideTheBox, QStringLiteral("77"));
    }

    void linkWithTheDeviceSimulator()
    {
        SimProcess sim;
        QVERIFY(sim.Start({"--version", "1.5", "--serial", "KV9", "--period", "700"}));
        QVERIFY(OpenMainPort(sim.Port()));
        Form1->Send("s~");
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Greeted, MustHappenWithin);
        // UpdateInterval takes the 700 passed as --period.
        QCOMPARE(Form1->UpdateInterval, 700);
        // Label13 is cleared first, so the '[' check can only pass once the reply to "a~" has
        // filled it.
        Form1->Label13->clear();
        Form1->Send("a~");
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Label13->text().startsWith('['), MustHappenWithin);
        // The simulator logged exactly the two commands sent, in order.
        QCOMPARE(sim.Commands(), (QStringList{"s~", "a~"}));
    }
};

KOVA_TEST(LinkTest)
#include "test_link.moc"
