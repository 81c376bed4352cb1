// Connecting, the greeting, the liveness watch, the live-data panel and the
// main menu's openers.
#include "app/LiveData.h"
#include "app/Unit1.h"
#include "firmware/Unit15.h"
#include "map/Unit4.h"
#include "params/Unit10.h"
#include "params/Unit11.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "params/Unit9.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "toolkit/Clock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

#include <QLocale>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
// Splits the main window's log into lines. An empty log still yields one empty string, so exact
// comparisons of the log depend on init clearing it first.
QStringList Log() { return Form1->Memo1->toPlainText().split('\n'); }

// Reads the Window role of the label's palette, which is the colour the live panel sets to mark
// the active channel. It does not check whether the label actually fills its background.
QColor Background(const QLabel* label) { return label->palette().color(QPalette::Window); }

// A label shows this text exactly: as plain text, its tags taking room.
void ShowsLiterally(const QLabel* label, const QString& text)
{
    // Exact text plus plain-text format means tags such as <u> are neither rendered nor stripped.
    QCOMPARE(label->text(), text);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    // The size hint must be at least as wide as the literal text, so the tag characters take room
    // instead of being cut off.
    QVERIFY(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(text));
}

// value() gives nullptr for an index past the panels instead of asserting. Panel order is the
// order findChildren returns.
QLabel* StatusPanel(int index) { return Form1->StatusBar1->findChildren<QLabel*>().value(index); }

QList<QWidget*> OtherWindows()
{
    // These are the forms init hides, so each test starts with only the main window showing; the
    // main window itself is not in the list.
    return {Form2, Form4, Form8, Form9, Form10, Form11, Form12, Form13, Form14, Form15};
}
} // namespace

// Drives the global main window and its companion forms through a pseudo-terminal peer: replies
// are fed in with Receive and outgoing commands are read with SentSoFar. The forms are shared by
// every test, so init runs before and after each one to put them back into a disconnected, idle
// state.
class ConnectionTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PtyPeer> peer;

    // Connects the main window to a fresh pseudo-terminal.
    void Connect()
    {
        // Assigning a new peer destroys the previous one, so each connection gets its own
        // terminal.
        peer = std::make_unique<PtyPeer>();
        Form1->ComboBox1->clear();
        // The combo box holds only this port, so the click below can open no other.
        Form1->ComboBox1->addItem(peer->Port());
        // Button1Click toggles: it opens the port when it is closed and closes it when it is open.
        Form1->Button1Click();
        // A failed QVERIFY here returns from Connect only. The calling test then goes on without
        // an open port and fails at a later check.
        QVERIFY(Form1->CommPortDriver1->IsPortOpen());
    }
    // What one tick of Timer1 sends; both timers are held meanwhile, so that
    // neither a tick of its own nor the greeting time-out it starts can come
    // between, however slow the machine.
    QByteArray TickTimer1()
    {
        // The timers are held only while `held` is in scope, so they are released once the sent
        // bytes have been read.
        const HeldTimers held{Form1->Timer1, Form1->Timer2};
        Form1->Timer1->Tick();
        // Reading also drains what was sent; openers relies on this to discard earlier commands.
        return SentSoFar(*peer);
    }
    // Connects and greets with a version of 1.5 and the given period.
    void ConnectAndGreet(const QByteArray& period = "500")
    {
        Connect();
        // Before the greeting, a tick sends "s~". The reply follows the form
        // q<version>,<serial>,<period>~.
        QCOMPARE(TickTimer1(), QByteArray("s~"));
        Receive("q1.5,KV7," + period + "~");
    }

private slots:
    void init()
    {
        // Cleared first so that queued answers from a failed test cannot answer a box the reset
        // might raise.
        TestDialogs().Clear();
        // Stops an earlier test's update from leaking into this one.
        Form1->UpdateUnderWay = false;
        // Several tests disable the window to stand for a held link; the menu and liveness checks
        // depend on it being enabled.
        Form1->setEnabled(true);
        // Disconnects through the same button a user would press, so the disconnect bookkeeping
        // runs.
        if (Form1->CommPortDriver1->IsPortOpen())
            Form1->Button1Click();
        StopMainTimers();
        // 2000 ms is the greeting-mode interval that connectStartsInGreetingMode and the
        // disconnect path both expect.
        Form1->Timer1->setInterval(2000);
        for (QWidget* w : OtherWindows())
            w->hide();
        // The sensor windows' own poll timers are stopped so they send nothing into the next
        // test's peer.
        for (TTimer* t : {Form9->Timer1, Form10->Timer1, Form11->Timer1})
            t->setEnabled(false);
        Form1->Memo1->clear();
        // Ends any map read a test left under way, so the map editor opener sees a finished read.
        Form4->MapReadComplete();
        // Cleared again so that boxes recorded while resetting do not count against the next test.
        TestDialogs().Clear();
    }
    // Reusing init means the globals are also reset after the last test.
    void cleanup() { init(); }

    void startsDisconnected()
    {
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Connect"));
        QVERIFY(MainMenusDisabled());
        QVERIFY(!Form1->ToolButton1->isEnabled());
        QVERIFY(!Form1->ToolButton3->isEnabled());
        QVERIFY(!Form1->Gpaph1->isEnabled());
        // The four remaining entries are likewise disabled before any link exists.
        QVERIFY(!Form1->A2->isEnabled() && !Form1->S2->isEnabled() && !Form1->T1->isEnabled() && !Form1->T2->isEnabled());
    }

    void connectStartsInGreetingMode()
    {
        // Connect must reset the interval itself rather than keep what a sensor window set.
        Form1->Timer1->setInterval(500); // left behind by a sensor window
        Connect();
        QCOMPARE(Log(), (QStringList{"Found something on port " + peer->Port() + ".",
                                     "Waiting for KOVA answer... (about 5 sec)"}));
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Disconnect"));
        QVERIFY(Form1->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 2000);
        // The greeting time-out does not run on connect; it starts with the first greeting tick,
        // as checked below at 5000 ms.
        QVERIFY(!Form1->Timer2->isEnabled());
        QCOMPARE(TickTimer1(), QByteArray("s~"));
        QVERIFY(Form1->Timer2->isEnabled());
        QCOMPARE(Form1->Timer2->interval(), 5000);
    }

    void portThatDoesNotOpen()
    {
        Form1->ComboBox1->clear();
        // A path that does not exist, so opening fails whatever ports the machine has.
        Form1->ComboBox1->addItem("/nonexistent/ttyUSB9");
        Form1->Button1Click();
        // The failure goes only to the log. No dialog appears, the button keeps its Connect text
        // and the greeting timer stays off.
        QCOMPARE(Log(), QStringList{"Connect is error."});
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Connect"));
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(TestDialogs().shown.isEmpty());
    }

    void greetingConnects()
    {
        // After a good greeting, the period (500) becomes both UpdateInterval and Timer1's
        // interval. Timer2 switches from the 5000 ms greeting time-out to a 1000 ms liveness
        // check.
        ConnectAndGreet("500");
        QVERIFY(Form1->Greeted);
        QCOMPARE(Form1->UpdateInterval, 500);
        QCOMPARE(Form1->Timer1->interval(), 500);
        QCOMPARE(Form1->Timer2->interval(), 1000);
        QVERIFY(Form1->Timer2->isEnabled());
        QCOMPARE(Log(), (QStringList{"KOVA Connected.", "Firmware version: 1.5, Serial number: KV7"}));
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("Connected"));
        QCOMPARE(Form1->StatusBar1->PanelText(1), QStringLiteral("firmware: 1.5, serial: KV7"));
        QVERIFY(MainMenusEnabled());
        QVERIFY(Form1->ToolButton1->isEnabled() && Form1->ToolButton2->isEnabled());
        QVERIFY(!Form1->ToolButton3->isEnabled());
        QVERIFY(!Form1->ComboBox1->isEnabled());
        // Connected layout: the log and its button are hidden, GroupBox2 moves up to 97 and the
        // client area becomes 391 high.
        QVERIFY(Form1->Memo1->isHidden() && Form1->SpeedButton1->isHidden());
        QCOMPARE(Form1->GroupBox2->y(), 97);
        QCOMPARE(ClientHeight(Form1), 391);
        // Once greeted, a tick sends the live-data poll "a~" instead of the greeting.
        QCOMPARE(TickTimer1(), QByteArray("a~"));

        // Disconnecting undoes all of the above: interval back to 2000, both timers off, menus
        // off, log shown, GroupBox2 at 182 and a 202-high client area.
        Form1->Button1Click();
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
        QVERIFY(!Form1->Greeted);
        QCOMPARE(Form1->Timer1->interval(), 2000);
        QVERIFY(!Form1->Timer1->isEnabled() && !Form1->Timer2->isEnabled());
        QCOMPARE(Log().last(), QStringLiteral("Disconnected."));
        QCOMPARE(Form1->StatusBar1->PanelText(0), QStringLiteral("Disconnected"));
        QCOMPARE(Form1->StatusBar1->PanelText(1), QString());
        QVERIFY(MainMenusDisabled() && !Form1->ToolButton1->isEnabled() && Form1->ComboBox1->isEnabled());
        QVERIFY(!Form1->Memo1->isHidden());
        QCOMPARE(Form1->GroupBox2->y(), 182);
        QCOMPARE(ClientHeight(Form1), 202);
    }

    // Versions are compared as numbers against 1.5. "1.50" equals 1.5, "1.10" reads as 1.1 and is
    // refused, and "2" is accepted. The comma-locale rows show that parsing ignores the default
    // locale's decimal separator.
    void versionCheck_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<bool>("commaLocale");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("1.5") << QByteArray("1.5") << false << true;
        QTest::newRow("1.50") << QByteArray("1.50") << false << true;
        QTest::newRow("2") << QByteArray("2") << false << true;
        QTest::newRow("1.10 is 1.1") << QByteArray("1.10") << false << false;
        QTest::newRow("1.4") << QByteArray("1.4") << false << false;
        QTest::newRow("1.5 under a comma locale") << QByteArray("1.5") << true << true;
        QTest::newRow("1.49 under a comma locale") << QByteArray("1.49") << true << false;
    }
    void versionCheck()
    {
        QFETCH(QByteArray, version);
        QFETCH(bool, commaLocale);
        QFETCH(bool, accepted);
        // The current default locale is copied so it can be restored.
        const QLocale saved;
        if (commaLocale)
            QLocale::setDefault(QLocale(QLocale::German));
        Connect();
        // No greeting tick is sent first; a greeting that arrives unasked is still judged.
        Receive("q" + version + ",S1,500~");
        // Restored before any check, so a failing check cannot leave the German locale for later
        // tests.
        QLocale::setDefault(saved);
        QCOMPARE(Form1->CommPortDriver1->IsPortOpen(), accepted);
        if (accepted) {
            QVERIFY(TestDialogs().shown.isEmpty());
            return;
        }
        QCOMPARE(Log().last(), QStringLiteral("Disconnected."));
        // With no answers queued, the update question gets a no, which leads to the download
        // message below.
        QCOMPARE(TestDialogs().Texts("question"),
                 QStringList{"Incorrect FIRMWARE version.\rTo use this WRITER, you need update firmware version to: "
                             "1.5\rWant to upgrade firmware?"});
        const QString message = TestDialogs().Messages().value(0);
        // Only the start and end of the message are checked; the middle is left open.
        QVERIFY(message.startsWith("To use this version, you will need to update the firmware.\rIf you do not want to "
                                   "update firmware, download the software for your version: \r\rhttp"));
        QVERIFY(message.endsWith("\r\rYou current version: " + QString::fromLatin1(version)));
        // The window stays enabled and the updater hidden, because no update was chosen.
        QVERIFY(Form1->isEnabled());
        QVERIFY(Form15->isHidden());
    }

    void oldFirmwareUpdateOnYes()
    {
        // One queued yes answers the update question.
        TestDialogs().answers = {true};
        Connect();
        Form1->move(400, 300);
        Receive("q1.4,S1,500~");
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
        // The update holds the main window disabled and shows the updater with its gauge at 0.
        QVERIFY(!Form1->isEnabled());
        QVERIFY(Form15->isVisible());
        QCOMPARE(Form15->sGauge1->value(), 0);
        QCOMPARE(Form15->y(), Form1->y());
        // The updater is centred horizontally on the main window's x: 400 - 21 / 2 = 400 - 10 =
        // 390 with integer division.
        QCOMPARE(Form15->x(), 400 - (327 - 306) / 2);
        QVERIFY(TestDialogs().Messages().isEmpty());
    }

    // Fields that look like markup show as they came: in the status bar, the
    // log, the live panel and an error box that quotes one.
    void markupInDeviceTextsShowsLiterally()
    {
        Connect();
        QCOMPARE(TickTimer1(), QByteArray("s~"));
        // The serial number carries tags. The status panel and the log must show them as typed
        // characters.
        Receive("q1.5,<u>KV</u>,500~");
        ShowsLiterally(StatusPanel(1), QStringLiteral("firmware: 1.5, serial: <u>KV</u>"));
        QCOMPARE(Log().last(), QStringLiteral("Firmware version: 1.5, Serial number: <u>KV</u>"));

        // Fields 0, 2, 4, 7 and 11 of a live reply feed Label5, Label7, Label11, Label27 and
        // Label16 respectively.
        Receive("r<h1>9</h1>,2345,<i>1500</i>,128,<u>130</u>,12,7,<s>45</s>,0,1,1000,<b>23</b>~");
        ShowsLiterally(Form1->Label5, QStringLiteral("<h1>9</h1>"));
        ShowsLiterally(Form1->Label7, QStringLiteral("<i>1500</i>"));
        ShowsLiterally(Form1->Label11, QStringLiteral("<u>130</u>"));
        ShowsLiterally(Form1->Label27, QStringLiteral("<s>45</s>"));
        ShowsLiterally(Form1->Label16, QStringLiteral("<b>23</b>"));

        // A tagged period fails integer parsing, and the error quotes it unchanged.
        Receive("q1.5,KV,<h1>DEVICE-DAMAGED</h1>~");
        const QString error = QStringLiteral("'<h1>DEVICE-DAMAGED</h1>' is not a valid integer value.");
        QCOMPARE(TestDialogs().Errors(), QStringList{error});
        // Every box kind that might quote a device field is built with plain-text format and the
        // same title.
        for (BoxKind kind : {BoxKind::Error, BoxKind::Message, BoxKind::Question}) {
            const std::unique_ptr<QMessageBox> box = NewBox(kind, error);
            QCOMPARE(box->text(), error);
            QCOMPARE(box->textFormat(), Qt::PlainText);
            QCOMPARE(box->windowTitle(), QStringLiteral("KOVA Writer 1.5.0.0"));
        }
        QCOMPARE(NewBox(BoxKind::Error, error)->icon(), QMessageBox::Critical);
        QCOMPARE(NewBox(BoxKind::Question, error)->standardButtons(), QMessageBox::Yes | QMessageBox::No);

        // Every label of every window: a reply or a file may write any of them.
        for (QWidget* window : Application->Forms())
            for (const QLabel* label : window->findChildren<QLabel*>())
                QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(window->objectName() + "." + label->objectName()));
    }

    // Control characters of the device's texts show as U+FFFD wherever the
    // tool shows them: a forged serial number writes no line of the tool's
    // own into the log and no other state into the status bar; the live
    // panel, the sensor readouts and error boxes that quote a field show none.
    void controlCharactersInDeviceTextsShowReplaced()
    {
        // Flags C0 controls, DEL and the C1 range 0x7F–0x9F. U+FFFD passes, so replaced characters
        // count as clean.
        const auto controlFree = [](const QString& text) {
            for (const QChar c : text)
                if (c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
                    return false;
            return true;
        };
        Connect();
        QCOMPARE(TickTimer1(), QByteArray("s~"));
        // Inside quotes, the serial carries two newlines, a carriage return, 0x85 and a bell. Each
        // becomes one U+FFFD, five in all, and the quotes themselves are dropped.
        Receive("q1.5,\"KV1\nDisconnected.\nKOVA Connected.\r\x85Z\x07Q\",500~");
        QVERIFY(Form1->Greeted);
        const QString serial = QStringLiteral("KV1\uFFFDDisconnected.\uFFFDKOVA Connected.\uFFFD\uFFFDZ\uFFFDQ");
        // Exactly two log lines prove the embedded newlines did not start new lines that mimic the
        // tool's own messages.
        QCOMPARE(Log(), (QStringList{"KOVA Connected.", "Firmware version: 1.5, Serial number: " + serial}));
        QCOMPARE(StatusPanel(0)->text(), QStringLiteral("Connected"));
        QCOMPARE(StatusPanel(1)->text(), "firmware: 1.5, serial: " + serial);
        for (const QLabel* panel : Form1->StatusBar1->findChildren<QLabel*>())
            QVERIFY2(controlFree(panel->text()), qPrintable(panel->text()));

        // Each quoted live field holds one control character. Label5 and Label7 are compared
        // exactly; the rest are only checked for control characters.
        Receive("r\"1\x85\",2345,\"15\r00\",128,\"1\x9b\",12,7,\"4\n5\",0,1,1000,\"2\x7f\"~");
        QCOMPARE(Form1->Label5->text(), QStringLiteral("1\uFFFD"));
        QCOMPARE(Form1->Label7->text(), QStringLiteral("15\uFFFD00"));
        for (const QLabel* label : {Form1->Label11, Form1->Label13, Form1->Label27, Form1->Label16})
            QVERIFY2(controlFree(label->text()), qPrintable(label->objectName()));

        // Runs with Form9's CheckBox1 unchecked.
        Form9->CheckBox1->setChecked(false);
        // The v and h replies feed Label22 of Form9 and Form11 respectively, and both show the
        // replaced character.
        Receive("v250,\"3\x1b\"~");
        Receive("h250,\"4\x9b\"~");
        QCOMPARE(TestDialogs().Errors().size(), 2); // neither is a row number
        for (const QString& error : TestDialogs().Errors())
            QVERIFY2(controlFree(error), qPrintable(error));
        QCOMPARE(Form9->Label22->text(), QStringLiteral("3\uFFFD"));
        QCOMPARE(Form11->Label22->text(), QStringLiteral("4\uFFFD"));

        TestDialogs().Clear();
        // A quoted period with a newline fails parsing, and the error quotes it with U+FFFD in
        // place of the newline.
        Receive("q1.5,KV,\"5\n00\"~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"'5\uFFFD00' is not a valid integer value."});
    }

    // Status panel 0 is 80 pixels wide and shows each of its texts whole.
    void statusPanelShowsItsTextWhole()
    {
        QLabel* panel = StatusPanel(0);
        // The width is checked before any connect, so it does not come from connecting.
        QCOMPARE(panel->width(), 80);
        ConnectAndGreet();
        Form1->Button1Click();
        // Each panel text is measured with the panel's own font against its content width. The
        // loop leaves "Connected" as the last text set.
        for (const QString text : {"Disconnected", "Connected"}) {
            Form1->StatusBar1->SetPanelText(0, text);
            QVERIFY2(QFontMetrics(panel->font()).horizontalAdvance(text) <= panel->contentsRect().width(), qPrintable(text));
        }
        QCOMPARE(panel->text(), QStringLiteral("Connected"));
        // Puts back the text that matches the closed link.
        Form1->StatusBar1->SetPanelText(0, QStringLiteral("Disconnected"));
    }

    void faultyGreetings()
    {
        // Too few fields: fails at field 2 with the greeting mode kept.
        Connect();
        // A greeting with two fields fails reading field 2. Greeted is already set by then, but
        // the interval stays at the greeting value of 2000.
        Receive("q1.5,KV~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (2)"});
        QVERIFY(Form1->Greeted);
        QCOMPARE(Form1->Timer1->interval(), 2000);
        Form1->Button1Click();

        // A version that is no number: the link runs half-connected.
        TestDialogs().Clear();
        Connect();
        // The period of 700 is applied before the version fails to parse. The link is greeted and
        // logged, yet the menus stay off and the log stays visible.
        Receive("qx.y,KV,700~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"'x.y' is not a valid floating point value."});
        QVERIFY(Form1->Greeted);
        QCOMPARE(Form1->Timer1->interval(), 700);
        QCOMPARE(Log(), (QStringList{"KOVA Connected.", "Firmware version: x.y, Serial number: KV"}));
        QVERIFY(MainMenusDisabled());
        QVERIFY(Form1->ComboBox1->isEnabled());
        QVERIFY(!Form1->Memo1->isHidden());
        Form1->Button1Click();

        // A negative period is stored before it fails.
        TestDialogs().Clear();
        Connect();
        // UpdateInterval holds -5 when the range error is raised, and Timer1 keeps 2000.
        Receive("q1.5,KV,-5~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"Range check error."});
        QCOMPARE(Form1->UpdateInterval, -5);
        QCOMPARE(Form1->Timer1->interval(), 2000);
        Form1->Button1Click();

        // A blank in the serial number moves the period along.
        TestDialogs().Clear();
        Connect();
        // The blank splits the serial, so "12" is read as the period and "KV" as the serial.
        Receive("q1.5,KV 12,500~");
        QCOMPARE(Form1->UpdateInterval, 12);
        QCOMPARE(Log().last(), QStringLiteral("Firmware version: 1.5, Serial number: KV"));
    }

    void devicePeriods()
    {
        // 2000 ms keeps greeting mode: greetings go on and no poll is sent.
        ConnectAndGreet("2000");
        // With a 2000 ms period, ticks keep sending the greeting, and another greeting logs "KOVA
        // Connected." again.
        QCOMPARE(TickTimer1(), QByteArray("s~"));
        Receive("q1.5,KV7,2000~");
        QCOMPARE(Log().first(), QStringLiteral("KOVA Connected."));
        Form1->Button1Click();

        // 0 ms stops the poll, and 5000 ms polls too late: either way the
        // liveness check ends the link before a live-data reply can come.
        for (const QByteArray period : {"0", "5000"}) {
            TestDialogs().Clear();
            ConnectAndGreet(period);
            // The device's period becomes the interval even at 0 or 5000, and the timer stays on.
            QCOMPARE(Form1->Timer1->interval(), period.toInt());
            QVERIFY(Form1->Timer1->isEnabled());
            // 4001 ms of silence ends the link; livenessWatch shows that 3000 ms does not.
            Clock::Advance(4001);
            Form1->Timer2Timer();
            QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
            QCOMPARE(TestDialogs().Messages(), QStringList{"Disconnected from KOVA."});
        }
    }

    // Enabling the window again (after an update, a save or a transfer)
    // leaves the menus as the link has them.
    void menusFollowTheLinkAlone()
    {
        // Toggling enabled while disconnected must not turn the menus on.
        Form1->setEnabled(false);
        Form1->setEnabled(true);
        QVERIFY(MainMenusDisabled());
        QVERIFY(!Form1->ToolButton1->isEnabled() && !Form1->ToolButton2->isEnabled());

        ConnectAndGreet();
        QVERIFY(MainMenusEnabled());
        Form1->setEnabled(false);
        Form1->setEnabled(true);
        QVERIFY(MainMenusEnabled());
        Form1->Button1Click();
        QVERIFY(MainMenusDisabled());
        Form1->setEnabled(false);
        Form1->setEnabled(true);
        QVERIFY(MainMenusDisabled());
    }

    // A transfer reached while disconnected ends by its time-out; nothing
    // then starts the timers or opens the port, however long the tool waits.
    void closedPortStaysClosed()
    {
        Connect();
        Form1->Button1Click();
        TestDialogs().Clear();
        // Starts a configuration transfer with the port already closed.
        Form1->S3Click();
        // Moving the clock by the whole limit makes the next ConfigWatch tick report the time-out
        // and re-enable the window.
        Clock::Advance(Form1->ConfigWatchLimit);
        Form1->ConfigWatch->Tick();
        QCOMPARE(TestDialogs().Messages(), QStringList{"KOVA did not finish the configuration transfer."});
        QVERIFY(Form1->isEnabled());
        // Called on purpose while closed; it must not start the timers.
        Form1->RestartLinkTimers();
        // Ten simulated seconds, ticking whichever link timer is on, and the window must stay
        // disconnected after each.
        for (int second = 0; second < 10; ++second) {
            QVERIFY(MainWindowDisconnected());
            Clock::Advance(1000);
            for (TTimer* timer : {Form1->Timer1, Form1->Timer2})
                if (timer->isEnabled())
                    timer->Tick();
        }
        // A greeting time-out that fires anyway finds the port closed and leaves it so.
        Form1->Timer2Timer();
        QVERIFY(MainWindowDisconnected());
        QCOMPARE(Form1->Button1->text(), QStringLiteral("Connect"));
        // Still only the transfer message, so the late time-out raised no box of its own.
        QCOMPARE(TestDialogs().Messages(), QStringList{"KOVA did not finish the configuration transfer."});
    }

    // A greeting that comes before the first greeting tick (a device that
    // greets on its own, a late answer after a quick reconnect) starts the
    // liveness check all the same: a device that then falls silent is dropped.
    void earlyGreetingThenSilence()
    {
        Connect();
        // The peer greets with no "s~" sent, so no greeting time-out is running yet.
        peer->Write("q1.5,KV7,500~");
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Greeted, MustHappenWithin);
        QVERIFY(MainMenusEnabled());
        QVERIFY(Form1->Timer2->isEnabled());
        // The greeting itself switches Timer2 to the 1000 ms liveness check.
        QCOMPARE(Form1->Timer2->interval(), 1000);
        Clock::Advance(4001);
        // The running Timer2 fires while the macro waits and finds more than 4000 ms of silence.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->CommPortDriver1->IsPortOpen(), MustHappenWithin);
        QCOMPARE(TestDialogs().Messages(), QStringList{"Disconnected from KOVA."});
    }

    void greetingTimeOut()
    {
        Connect();
        // Sends the greeting and starts the time-out. Timer2Timer then fires with no reply
        // received.
        Form1->Timer1Timer();
        Form1->Timer2Timer();
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
        // Only this line remains, so the connect lines are gone from the log.
        QCOMPARE(Log(), QStringList{"Disconnected."});
        QCOMPARE(TestDialogs().Messages(), QStringList{"Cant connect to KOVA.\r\nIncorrect COM port or cable error."});
    }

    void livenessWatch()
    {
        ConnectAndGreet();
        Clock::Advance(3000);
        // Each reply resets the silence count; "r~" at 3000 ms and "g~" at 6000 ms keep the gap at
        // 3000 ms.
        Receive("r~"); // any live-data reply is a sign of life
        Clock::Advance(3000);
        Receive("g~");
        Clock::Advance(3000);
        Form1->Timer2Timer();
        QVERIFY(Form1->CommPortDriver1->IsPortOpen());

        // A held link (transfer, whole-map save, update) is not checked.
        Clock::Advance(5000);
        // 8000 ms have passed since the last reply, but a disabled window is skipped by the check.
        Form1->setEnabled(false);
        Form1->Timer2Timer();
        QVERIFY(Form1->CommPortDriver1->IsPortOpen());
        Form1->setEnabled(true);

        // Once the window is enabled again, the same silence closes the link.
        Form1->Timer2Timer();
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
        QCOMPARE(Log(), QStringList{"Disconnected."});
        QCOMPARE(TestDialogs().Messages(), QStringList{"Disconnected from KOVA."});
    }

    void onePauseForTwoSaves()
    {
        ConnectAndGreet();
        Form1->Timer2->setEnabled(false); // the liveness watch plays no part here
        QVERIFY(Form1->Timer1->isEnabled());
        // Stops Timer1 for a pause that second_disable ends.
        Form1->disable1sec();
        QVERIFY(!Form1->Timer1->isEnabled());
        QThread::msleep(500); // no event runs meanwhile, so the pause cannot end
        const int remaining = Form1->second_disable->RemainingTime();
        // After 500 ms of blocking, between 0 and 500 ms of the pause should remain.
        QVERIFY2(remaining >= 0 && remaining <= 500, qPrintable(QString::number(remaining)));
        // A second save inside the pause must not restart the one-second count.
        Form1->disable1sec();
        // A lengthened pause would have its whole second to go again.
        QVERIFY2(Form1->second_disable->RemainingTime() <= remaining, "the second save lengthened the pause");
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Timer1->isEnabled(), MustHappenWithin);
        // Ending the pause also stops second_disable, so it runs once.
        QVERIFY(!Form1->second_disable->isEnabled());
    }

    void pauseEndsWithoutRestartingAHeldOrClosedLink()
    {
        ConnectAndGreet();
        // Both cases tick second_disable by hand instead of waiting out the second.
        Form1->disable1sec();
        Form1->setEnabled(false); // a transfer began within the second
        // The pause ends while the window is held, and Timer1 stays off.
        Form1->second_disable->Tick();
        QVERIFY(!Form1->Timer1->isEnabled());
        Form1->setEnabled(true);

        Form1->disable1sec();
        // The pause ends after a disconnect, and neither the timer nor the port comes back.
        Form1->Button1Click(); // the link closed within the second
        Form1->second_disable->Tick();
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen());
    }

    void liveDataReply()
    {
        // A fresh palette, so the colour checked below is the one the reply sets.
        Form1->Label8->setPalette(QPalette());
        // No connect is made; the reply is fed straight to the handler.
        Receive("r101,2345,1500,128,130,12,7,45,0,1,1000,23~");
        const QList<QLabel*> labels{Form1->Label5, Form1->Label2, Form1->Label7, Form1->Label9, Form1->Label11,
                                    Form1->Label13, Form1->Label27, Form1->Label16, Form1->Label25};
        QStringList shown;
        for (QLabel* label : labels)
            shown << label->text();
        // 2345 mV shows as 2.35 V and the OUT field 1000 shows as 0.97. Column 12 and row 7 show
        // as "[12,7]".
        QCOMPARE(shown, (QStringList{"101", "2.35", "1500", "128", "130", "[12,7]", "45", "23", "0.97"}));
        QCOMPARE(Background(Form1->Label10), QColor(0, 255, 0));
        QCOMPARE(Background(Form1->Label8), QColor(255, 255, 255));
        QCOMPARE(Form1->LiveOutPwm, 128);
        QCOMPARE(Form1->LiveColumn, 12);
        QCOMPARE(Form1->LiveRow, 7);
        // LiveCellKey is column * 25 + row + 1: 12 * 25 + 7 + 1 = 308.
        QCOMPARE(Form1->LiveCellKey, 308);

        // Field 9 of 1 marks Label10 green and Label8 white. Both 0 and 2 give the reverse, so
        // only 1 selects Label10.
        for (const QByteArray active : {"0", "2"}) {
            Receive("r101,2345,1500,128,130,12,7,45,0," + active + ",1000,23~");
            QCOMPARE(Background(Form1->Label8), QColor(0, 255, 0));
            QCOMPARE(Background(Form1->Label10), QColor(255, 255, 255));
        }
        Receive("r1,0,1,1,1,0,0,1,0,0,0,0~");
        // Cell [0,0] gives 0 * 25 + 0 + 1 = 1.
        QCOMPARE(Form1->LiveCellKey, 1);
        Receive("r1,0,1,1,1,34,24,1,0,0,0,0~");
        // Cell [34,24] gives 34 * 25 + 24 + 1 = 875, the same count as the full map snapshot in
        // mapEditorOpener.
        QCOMPARE(Form1->LiveCellKey, 875);
    }

    // Many live replies in one receive event, as a full read of the port brings
    // them: the panel ends as the last one leaves it, and a box that a later
    // reply of the same event opens finds the panel showing the replies before it.
    void liveRepliesOfOneReceiveEvent()
    {
        QStringList whileBoxShown;
        // Records the panel as it stands when a box opens during the receive.
        TestDialogs().whileShown = [&](const FakeDialogs::Shown&) {
            whileBoxShown << Form1->Label5->text() << Form1->Label13->text() << Form1->Label25->text();
            whileBoxShown << (Background(Form1->Label10) == QColor(0, 255, 0) ? "corrected" : "plain");
        };
        // Three live replies with "c~" between the second and third, all in one receive.
        Receive("r1,1000,1,1,1,1,1,1,0,0,1000,1~r2,2000,2,2,2,2,2,2,0,1,2000,2~c~r3,3000,3,3,3,3,3,3,0,0,3000,3~");
        TestDialogs().whileShown = nullptr;
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        // The box saw the second reply: "[2,2]", 2000 mV shown as 1.98, and field 9 of 1 marked
        // "corrected".
        QCOMPARE(whileBoxShown, (QStringList{"2", "[2,2]", "1.98", "corrected"}));
        QStringList shown;
        for (QLabel* label : {Form1->Label5, Form1->Label2, Form1->Label7, Form1->Label9, Form1->Label11,
                              Form1->Label13, Form1->Label27, Form1->Label16, Form1->Label25})
            shown << label->text();
        // The panel ends at the third reply, where 3000 mV shows as 2.98 and field 9 of 0 gives
        // Label8 green.
        QCOMPARE(shown, (QStringList{"3", "3", "3", "3", "3", "[3,3]", "3", "3", "2.98"}));
        QCOMPARE(Background(Form1->Label8), QColor(0, 255, 0));
        QCOMPARE(Background(Form1->Label10), QColor(255, 255, 255));
    }

    void shortAndFaultyLiveData()
    {
        // A full reply first, so there are earlier values to see kept.
        Receive("r101,2345,1500,128,130,12,7,45,0,1,1000,23~");
        // Eleven fields: everything but the air temperature and OUT voltage.
        Receive("r5,0,6,7,8,1,2,9,0,0,40~");
        // The error names index 11, the missing last field.
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (11)"});
        // Field 7 of the short reply (9) is applied, while Label16 and Label25 keep the previous
        // 23 and 0.97.
        QCOMPARE(Form1->Label27->text(), QStringLiteral("9"));
        QCOMPARE(Form1->Label16->text(), QStringLiteral("23"));
        QCOMPARE(Form1->Label25->text(), QStringLiteral("0.97"));

        // "r~" is a sign of life and nothing else.
        TestDialogs().Clear();
        // LastReplyTime is read before the clock moves 10 ms, so an update must raise it.
        const qint64 before = Form1->LastReplyTime;
        Clock::Advance(10);
        Receive("r~");
        QVERIFY(Form1->LastReplyTime > before);
        // Label5 keeps 5 from the eleven-field reply, and the empty field list is reported at
        // index 0.
        QCOMPARE(Form1->Label5->text(), QStringLiteral("5"));
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (0)"});

        // Field 3 not a number: shown, then the handling ends.
        TestDialogs().Clear();
        // Field 3 is shown as "x" before parsing fails. LiveOutPwm keeps 7 and Label11 keeps 8,
        // both from the short reply, because field 4 (99) is never reached.
        Receive("r6,0,7,x,99,3,3,1,0,0,0,0~");
        QCOMPARE(Form1->Label9->text(), QStringLiteral("x"));
        QCOMPARE(Form1->LiveOutPwm, 7);
        QCOMPARE(Form1->Label11->text(), QStringLiteral("8"));
        QCOMPARE(TestDialogs().Errors(), QStringList{"'x' is not a valid integer value."});

        // A cell outside the table is kept as it came.
        Receive("r6,0,7,1,99,40,-3,1,0,0,0,0~");
        QCOMPARE(Form1->Label13->text(), QStringLiteral("[40,-3]"));
        // Neither the label nor the key is clamped: 40 * 25 + (-3) + 1 = 998.
        QCOMPARE(Form1->LiveCellKey, 40 * 25 - 3 + 1);
    }

    void voltages_data()
    {
        // Each row fixes the exact text of both conversions. The IN text drops trailing zeros:
        // 1000 gives "1" and 125 gives "0.13".
        QTest::addColumn<QByteArray>("millivolts");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("0") << QByteArray("0") << "0" << "0";
        QTest::newRow("15") << QByteArray("15") << "0.01" << "0.01";
        QTest::newRow("16") << QByteArray("16") << "0.02" << "0.02";
        QTest::newRow("24") << QByteArray("24") << "0.02" << "0.02";
        // The rows around 15, 16, 24 and 25 pin where the two-decimal rounding changes for both
        // texts.
        QTest::newRow("25") << QByteArray("25") << "0.03" << "0";
        QTest::newRow("40") << QByteArray("40") << "0.04" << "0.02";
        QTest::newRow("125") << QByteArray("125") << "0.13" << "0.1";
        QTest::newRow("1000") << QByteArray("1000") << "1" << "0.97";
        QTest::newRow("1005") << QByteArray("1005") << "1" << "0.98";
        QTest::newRow("2345") << QByteArray("2345") << "2.35" << "2.32";
        QTest::newRow("5000") << QByteArray("5000") << "5" << "4.97";
    }
    void voltages()
    {
        QFETCH(QByteArray, millivolts);
        QFETCH(QString, in);
        QFETCH(QString, out);
        // Conversions are called directly, with no reply involved.
        QCOMPARE(MillivoltsToVolts(millivolts), in);
        QCOMPARE(OutVoltageText(millivolts), out);
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        // The IN text follows the default locale's decimal separator; the OUT text is checked only
        // under the saved locale.
        QCOMPARE(MillivoltsToVolts(millivolts), QString(in).replace('.', ','));
        QLocale::setDefault(saved);
    }

    void openers_data()
    {
        // entry indexes the table in openers, command is what opening sends, and sensor marks
        // windows that set Timer1 to 500.
        QTest::addColumn<int>("entry");
        QTest::addColumn<QByteArray>("command");
        QTest::addColumn<bool>("sensor");
        QTest::newRow("main options") << 0 << QByteArray("g~") << false;
        QTest::newRow("input signal") << 1 << QByteArray("d~") << false;
        QTest::newRow("MAP input") << 2 << QByteArray("m~") << true;
        QTest::newRow("engine rotation") << 3 << QByteArray("n~") << false;
        QTest::newRow("throttle") << 4 << QByteArray("l~") << true;
        QTest::newRow("air temperature") << 5 << QByteArray("j~") << true;
        QTest::newRow("signal cut") << 6 << QByteArray("b~") << false;
    }
    void openers()
    {
        QFETCH(int, entry);
        QFETCH(QByteArray, command);
        QFETCH(bool, sensor);
        // The table order must match the entry numbers in openers_data.
        const struct {
            void (TForm1::*open)();
            QWidget* window;
            TTimer* poll;
        } entries[] = {{&TForm1::Options1Click, Form2, nullptr}, {&TForm1::I1Click, Form8, nullptr},
                       {&TForm1::M1Click, Form9, Form9->Timer1},  {&TForm1::R1Click, Form12, nullptr},
                       {&TForm1::T3Click, Form10, Form10->Timer1}, {&TForm1::A1Click, Form11, Form11->Timer1},
                       {&TForm1::N2Click, Form13, nullptr}};
        // A 300 ms period tells a sensor window's 500 apart from the unchanged value.
        ConnectAndGreet("300");
        StopMainTimers(); // only the openers send
        Form1->move(100, 120);
        const auto& e = entries[entry];
        // Opening twice shows that each opening sends its command again and places the window
        // again.
        for (int twice = 0; twice < 2; ++twice) {
            // The sensor window's poll is stopped before the drain, so only the opener's command
            // is compared.
            if (e.poll)
                e.poll->setEnabled(false);
            SentSoFar(*peer); // the sensor poll's commands
            e.window->move(0, 0); // the user moved it away
            (Form1->*e.open)();
            QCOMPARE(SentSoFar(*peer), command);
            QVERIFY(e.window->isVisible());
            // Each opening places the window at the main window's position plus (20,20): (100,120)
            // becomes (120,140).
            QCOMPARE(e.window->pos(), QPoint(120, 140));
        }
        QCOMPARE(Form1->Timer1->interval(), sensor ? 500 : 300);
        if (e.poll) {
            QVERIFY(e.poll->isEnabled());
            // A sensor window's own poll restarts at 100 ms.
            QCOMPARE(e.poll->interval(), 100);
        }
    }

    void mapEditorOpener()
    {
        ConnectAndGreet();
        StopMainTimers(); // only the openers send
        Form1->move(100, 120);
        // A table not read completely is read, whatever the grid holds.
        Form4->StringGrid1->item(1, 1)->setText("12");
        Form1->MapSnapshot = QStringList{"1", "2"};
        Form1->ToolButton2Click();
        QCOMPARE(SentSoFar(*peer), QByteArray("f~"));
        // A new read clears the incomplete snapshot, and the title names the table being read.
        QVERIFY(Form1->MapSnapshot.isEmpty());
        QCOMPARE(Form1->windowTitle(), QStringLiteral("KOVA Writer 1.5 (Reading map \"MAP x PWM\"...)"));
        QVERIFY(Form4->isVisible());
        QCOMPARE(Form4->pos(), QPoint(120, 140));
        // The graph entry stays off while the read is under way.
        QVERIFY(!Form1->Gpaph1->isEnabled());

        // A read under way is not asked for again.
        Form1->MAPxPWM1Click();
        QCOMPARE(SentSoFar(*peer), QByteArray());
        QVERIFY(!Form1->Gpaph1->isEnabled());

        // A complete table is only shown.
        Form4->MapReadComplete();
        Form1->setWindowTitle(Form1->MainCaption);
        // 875 entries, one per cell from [0,0] to [34,24], count as a complete table.
        Form1->MapSnapshot = QStringList(875, "7");
        Form1->MAPxPWM1Click();
        QCOMPARE(SentSoFar(*peer), QByteArray());
        QVERIFY(Form1->Gpaph1->isEnabled());
        QVERIFY(Form1->ToolButton3->isEnabled());
        // Showing a complete table leaves the title unchanged.
        QCOMPARE(Form1->windowTitle(), Form1->MainCaption);

        // Disconnecting greys the graph's tool button but not its menu entry.
        Form1->Button1Click();
        QVERIFY(!Form1->ToolButton3->isEnabled());
        QVERIFY(Form1->Gpaph1->isEnabled());
        // The graph entry and grid text are reset by hand, because init does not touch them.
        Form1->Gpaph1->setEnabled(false);
        Form4->StringGrid1->item(1, 1)->setText(QString());
        Form1->MapSnapshot.clear();
    }

    void logButtonAndServiceDialog()
    {
        Form1->Memo1->appendPlainText("something");
        // The log button empties the log.
        Form1->SpeedButton1Click();
        QVERIFY(Form1->Memo1->toPlainText().isEmpty());
        // N1Click shows Form14.
        Form1->N1Click();
        QVERIFY(Form14->isVisible());
    }

    void connectionWithTheSimulator()
    {
        SimProcess sim;
        // The simulator replies every 200 ms and falls silent after a set point. The test then
        // waits for the liveness watch to notice.
        QVERIFY(sim.Start({"--period", "200", "--silent-after", "4"}));
        Form1->ComboBox1->clear();
        Form1->ComboBox1->addItem(sim.Port());
        Form1->Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Greeted, MustHappenWithin);
        QVERIFY(MainMenusEnabled());
        // A "[" in Label13 shows that a live reply has been shown.
        QTRY_VERIFY_WITH_TIMEOUT(Form1->Label13->text().startsWith('['), MustHappenWithin);
        const QString first = Form1->Label5->text() + Form1->Label7->text();
        // The simulator falls silent; the liveness watch ends the link.
        QTRY_VERIFY_WITH_TIMEOUT(!Form1->CommPortDriver1->IsPortOpen(), MustHappenWithin);
        QCOMPARE(TestDialogs().Messages(), QStringList{"Disconnected from KOVA."});
        QCOMPARE(Log(), QStringList{"Disconnected."});
        // At least three "a~" polls reached the simulator before the link ended.
        QVERIFY(sim.Commands().count("a~") >= 3);
        Q_UNUSED(first);
    }
};

KOVA_TEST(ConnectionTest)
#include "test_connection.moc"
