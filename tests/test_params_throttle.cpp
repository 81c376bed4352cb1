// The throttle input dialog: the voltage of a raw reading, the calibration
// and live replies, the automatic search for the limits, the save and the
// close; and a read and save against the device simulator.
#include "app/Unit1.h"
#include "params/Unit10.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "toolkit/Exceptions.h"

#include <QLocale>
#include <QTest>
#include <memory>

namespace {
// A snapshot of the dialog's two bars and three labels; the defaulted == lets QCOMPARE check all
// five at once.
struct Readouts {
    int bar1, bar2;
    QString percent, raw, volts;
    bool operator==(const Readouts&) const = default;
};

Readouts Shown()
{
    return {Form10->sProgressBar1->value(), Form10->sProgressBar2->value(), Form10->Label5->text(),
            Form10->Label6->text(), Form10->Label10->text()};
}

// Qt Test finds this overload by argument-dependent lookup to print both sides of a failed
// Readouts comparison, and frees the new[] buffer QTest::toString returns.
char* toString(const Readouts& r)
{
    return QTest::toString(QStringLiteral("%1 %2 [%3] [%4] [%5]")
                               .arg(r.bar1)
                               .arg(r.bar2)
                               .arg(r.percent, r.raw, r.volts));
}

// Button2 is Save and button3 is Read. During a limit search both boxes are locked and both
// buttons disabled.
bool Calibrating()
{
    return Form10->Edit1->isReadOnly() && Form10->Edit2->isReadOnly() && !Form10->Button2->isEnabled()
        && !Form10->button3->isEnabled();
}

// The reverse of Calibrating, plus the box unticked and Timer2 stopped, so the search has fully
// ended.
bool Idle()
{
    return !Form10->Edit1->isReadOnly() && !Form10->Edit2->isReadOnly() && Form10->Button2->isEnabled()
        && Form10->button3->isEnabled() && !Form10->CheckBox1->isChecked() && !Form10->Timer2->isEnabled();
}

} // namespace
// Needed for addColumn<Readouts> and QFETCH; the macro has to sit at global scope, outside the
// anonymous namespace.
Q_DECLARE_METATYPE(Readouts)
namespace {
// Edit1 holds the low limit, Edit2 the high one.
QPair<QString, QString> Limits() { return {Form10->Edit1->text(), Form10->Edit2->text()}; }
} // namespace

class ThrottleTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyPeer> peer;

    // A pseudo-terminal peer stands in for the device, so a test can read exactly the bytes sent.
    void OpenPeer()
    {
        peer = std::make_unique<PtyPeer>();
        QVERIFY(OpenMainPort(peer->Port()));
    }
    // One live reading, then one tick of the dialog's poll.
    void ReadingThenTick(int raw)
    {
        // The live reply "k<percent>,<raw>~", with the percent fixed at 50.
        Receive("k50," + QByteArray::number(raw) + "~");
        // Tick runs the poll's work at once instead of waiting 100 ms.
        Form10->Timer1->Tick();
    }

private slots:
    // Checks the form as created, before any test's init changes it.
    void initTestCase()
    {
        // The form as created.
        QCOMPARE(Form10->windowTitle(), QStringLiteral("Throttle Input (TPS)"));
        QCOMPARE(Form10->size(), QSize(249, 401));
        QCOMPARE(Shown(), (Readouts{44, 44, "0", "0", "0"}));
        QCOMPARE(Form10->sProgressBar1->maximum(), 100);
        QCOMPARE(Form10->sProgressBar2->maximum(), 255);
        QCOMPARE(Limits(), (QPair<QString, QString>{"", ""}));
        QVERIFY(Idle());
        // The poll runs every 100 ms, and a limit search lasts 5000 ms.
        QCOMPARE(Form10->Timer1->interval(), 100);
        QCOMPARE(Form10->Timer2->interval(), 5000);
        QVERIFY(!Form10->Timer1->isEnabled());
        QVERIFY(!Form10->SpeedButton1->isEnabled());
    }

    void init()
    {
        QuietGreetedMainWindow(); // the sensor windows are opened on a greeted link
        // The rest returns the dialog to idle with limits 20 and 235 and no recorded dialogs.
        Form10->hide();
        Form10->Timer1->setEnabled(false);
        Form10->Timer2->setEnabled(false);
        Form10->CheckBox1->setChecked(false);
        Form10->Edit1->setReadOnly(false);
        Form10->Edit2->setReadOnly(false);
        Form10->Button2->setEnabled(true);
        Form10->button3->setEnabled(true);
        Form10->Edit1->setText("20");
        Form10->Edit2->setText("235");
        Form10->Label6->setText("0");
        TestDialogs().Clear();
    }
    // Closes the port before the peer is released, puts back the C locale that some tests change,
    // then reruns init.
    void cleanup()
    {
        CloseMainPort();
        peer.reset();
        QLocale::setDefault(QLocale::c());
        init();
    }

    // The volts are raw × 5 / 255, cut (not rounded) to two decimals with trailing zeros dropped.
    // For example, 120 → 2.352… → "2.35", 128 → 2.509… → "2.5" and 1 → 0.0196 → "0.01".
    void rawToVolts_data()
    {
        QTest::addColumn<int>("raw");
        QTest::addColumn<QString>("volts");
        QTest::newRow("255") << 255 << "5";
        QTest::newRow("128") << 128 << "2.5";
        QTest::newRow("120") << 120 << "2.35";
        QTest::newRow("100") << 100 << "1.96";
        QTest::newRow("1") << 1 << "0.01";
        QTest::newRow("0") << 0 << "0";
        // The cut goes toward zero on both sides, so -100 gives -1.96.
        QTest::newRow("negative truncates toward zero") << -100 << "-1.96";
        // The largest accepted reading; one more raises the overflow checked next.
        QTest::newRow("largest product") << 4294967 << "84215.03";
    }
    void rawToVolts()
    {
        QFETCH(int, raw);
        QFETCH(QString, volts);
        QCOMPARE(RawToVolts(raw), volts);
    }

    void rawToVoltsOverflows()
    {
        // Both one past the largest accepted reading and its negative must raise, with a message
        // that has no final period.
        for (int raw : {4294968, -4294968}) {
            try {
                RawToVolts(raw);
                QFAIL("no error");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), QStringLiteral("Integer overflow"));
            }
        }
    }

    void trackCalibration_data()
    {
        QTest::addColumn<QList<int>>("readings");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("high");
        QTest::newRow("one reading") << QList<int>{120} << 120 << 120;
        QTest::newRow("sweep") << QList<int>{120, 40, 200} << 40 << 200;
        // A reading between the current limits changes neither.
        QTest::newRow("inside keeps") << QList<int>{40, 200, 100} << 40 << 200;
        QTest::newRow("ends") << QList<int>{255, 0} << 0 << 255;
    }
    void trackCalibration()
    {
        QFETCH(QList<int>, readings);
        QFETCH(int, low);
        QFETCH(int, high);
        // Starting at the opposite ends, min 255 and max 0, makes the first reading set both
        // limits.
        int calMin = 255, calMax = 0;
        for (int reading : readings)
            TrackCalibration(reading, calMin, calMax);
        QCOMPARE(calMin, low);
        QCOMPARE(calMax, high);
    }

    // The payload is "percent,raw". Bar1 shows the percent clamped to 0..100 and bar2 the raw
    // value clamped to 0..255, while the labels show the numbers as received and the volts of the
    // raw value.
    void liveReply_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Readouts>("shown");
        QTest::addColumn<QString>("error");
        // What the test's first reply "k10,20~" leaves shown; rows that fail part way keep some of
        // it.
        const Readouts before{10, 20, "10 %", "20", "0.39 v"};
        QTest::newRow("45 and 120") << QByteArray("45,120") << Readouts{45, 120, "45 %", "120", "2.35 v"} << "";
        QTest::newRow("ends") << QByteArray("100,255") << Readouts{100, 255, "100 %", "255", "5 v"} << "";
        QTest::newRow("zero") << QByteArray("0,0") << Readouts{0, 0, "0 %", "0", "0 v"} << "";
        // The bars stop at their maximum, but the labels show 150 and 300, and 300 × 5 / 255 =
        // 5.88.
        QTest::newRow("outside the bars") << QByteArray("150,300")
                                          << Readouts{100, 255, "150 %", "300", "5.88 v"} << "";
        QTest::newRow("below the bars") << QByteArray("-5,-1") << Readouts{0, 0, "-5 %", "-1", "-0.01 v"} << "";
        // A bad percent changes nothing, and the error dialog's text ends with a period.
        QTest::newRow("percent no whole number") << QByteArray("4.5,30") << before
                                                 << "'4.5' is not a valid integer value.";
        // Bar1 already shows 45, but the percent label still says "10 %". Bar1 is set before the
        // raw field is parsed, and the first failure stops the rest.
        QTest::newRow("raw no whole number") << QByteArray("45,x") << Readouts{45, 20, "10 %", "20", "0.39 v"}
                                             << "'x' is not a valid integer value.";
        // With no second field the same partial update happens, and the missing field is reported
        // as index 1.
        QTest::newRow("one field") << QByteArray("45") << Readouts{45, 20, "10 %", "20", "0.39 v"}
                                   << "List index out of bounds (1)";
        QTest::newRow("empty") << QByteArray() << before << "List index out of bounds (0)";
        // Everything but the volts is updated (bar2 clamped to 255), because 5000000 is past the
        // largest reading the volts conversion accepts.
        QTest::newRow("overflow") << QByteArray("45,5000000") << Readouts{45, 255, "45 %", "5000000", "0.39 v"}
                                  << "Integer overflow.";
    }
    void liveReply()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Readouts, shown);
        QFETCH(QString, error);
        // A known state first, so partial updates by the second reply can be seen.
        Receive("k10,20~");
        Receive("k" + payload + "~");
        QCOMPARE(Shown(), shown);
        QCOMPARE(TestDialogs().Errors(), error.isEmpty() ? QStringList{} : QStringList{error});
    }

    void liveVoltageUsesTheUsersSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        Receive("k45,120~");
        QCOMPARE(Form10->Label10->text(), QStringLiteral("2,35 v"));
    }

    void calibrationReply()
    {
        // The third field is ignored.
        Receive("l12,230,7~");
        QCOMPARE(Limits(), (QPair<QString, QString>{"12", "230"}));
        // The leading blank is dropped and "5x" fills the low box without a conversion error. The
        // missing second field then raises, leaving the high box at 230.
        Receive("l 5x~");
        QCOMPARE(Limits(), (QPair<QString, QString>{"5x", "230"}));
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (1)"});
    }

    // Save sends "o<low>,<high>~" with the box texts as they stand, empty or not numeric.
    void save_data()
    {
        QTest::addColumn<QString>("low");
        QTest::addColumn<QString>("high");
        QTest::addColumn<QByteArray>("sent");
        QTest::newRow("12 and 230") << "12" << "230" << QByteArray("o12,230~");
        QTest::newRow("nothing typed") << "" << "" << QByteArray("o,~");
        QTest::newRow("as typed") << " 1a" << "-3" << QByteArray("o 1a,-3~");
    }
    void save()
    {
        QFETCH(QString, low);
        QFETCH(QString, high);
        QFETCH(QByteArray, sent);
        OpenPeer();
        // Both timers run first, so Save's effect on each can be seen.
        Form1->Timer1->setInterval(500);
        Form1->Timer1->setEnabled(true);
        Form10->Timer1->setEnabled(true);
        Form10->Edit1->setText(low);
        Form10->Edit2->setText(high);
        const HeldTimers pause{Form1->second_disable}; // the poll's pause may not end before it is checked
        Form10->Button2->click();
        QCOMPARE(peer->Read(sent.size()).left(sent.size()), sent); // a poll may follow
        // After Save the dialog's poll keeps running, the main Timer1 is stopped and its
        // second_disable pause has started.
        QVERIFY(Form10->Timer1->isEnabled());
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(Form1->second_disable->isEnabled());
        QVERIFY(TestDialogs().shown.isEmpty());
    }

    void automaticCalibration()
    {
        OpenPeer();
        Receive("k50,90~");
        // Ticking starts a search: the boxes are locked and reset to 0 and 255, and Timer2 runs
        // for its five seconds.
        Form10->CheckBox1->click();
        QVERIFY(Calibrating());
        QCOMPARE(Limits(), (QPair<QString, QString>{"0", "255"}));
        QVERIFY(Form10->Timer2->isEnabled());
        QCOMPARE(Form10->Timer2->interval(), 5000);

        // The first tick shows the latest reading in both boxes.
        Form10->Timer1->Tick();
        QCOMPARE(Limits(), (QPair<QString, QString>{"90", "90"}));
        // From 90 and 90, 120 raises the high to 120, 40 lowers the low to 40 and 200 raises the
        // high to 200.
        for (int raw : {120, 40, 200})
            ReadingThenTick(raw);
        QCOMPARE(Limits(), (QPair<QString, QString>{"40", "200"}));
        // A reply of the device's stored limits fills even the locked boxes.
        Receive("l20,235~");
        QCOMPARE(Limits(), (QPair<QString, QString>{"20", "235"}));
        // The tick writes the tracked 40 and 200 back over the reply, so the search keeps its own
        // minimum and maximum apart from the boxes' text.
        ReadingThenTick(100);
        QCOMPARE(Limits(), (QPair<QString, QString>{"40", "200"}));

        // Timer2 ending the search leaves the found limits in the boxes.
        Form10->Timer2->Tick();
        QVERIFY(Idle());
        QCOMPARE(Limits(), (QPair<QString, QString>{"40", "200"}));
        // Only the polls went out.
        const QByteArray sent = SentSoFar(*peer);
        // One "k~" per Timer1 tick (one, then three, then one), and no read or save was sent.
        QCOMPARE(sent, QByteArray("k~").repeated(5));
    }

    void untickingEndsTheWindowAtTheNextTimer2Tick()
    {
        Form10->CheckBox1->click();
        ReadingThenTick(70);
        ReadingThenTick(80);
        // Unticking does not end the search at once; the boxes stay locked until Timer2's next
        // tick.
        Form10->CheckBox1->click();
        QVERIFY(!Form10->CheckBox1->isChecked());
        QVERIFY(Calibrating());
        // The limits stay 70 and 80 although 10 would lower the low, and this tick has cut Timer2
        // to 100 ms.
        ReadingThenTick(10); // no longer tracked; the window's end is brought forward
        QCOMPARE(Limits(), (QPair<QString, QString>{"70", "80"}));
        QCOMPARE(Form10->Timer2->interval(), 100);
        QVERIFY(Calibrating());
        Form10->Timer2->Tick();
        QVERIFY(Idle());
        QCOMPARE(Limits(), (QPair<QString, QString>{"70", "80"}));
    }

    void untickingWithTheTimersRunning()
    {
        // With the real timers running: the next poll tick brings the end
        // forward, and Timer2 ends the window long before its five seconds.
        Form10->Timer1->setEnabled(true);
        Form10->CheckBox1->click();
        Form10->CheckBox1->click();
        // Passes once a real poll tick has shortened Timer2 and Timer2 has then fired.
        QTRY_VERIFY_WITH_TIMEOUT(Idle(), MustHappenWithin);
    }

    void tickingDuringAWindowStartsNoNewOne()
    {
        Form10->CheckBox1->click();
        ReadingThenTick(70);
        Form10->CheckBox1->click();
        Form10->Timer1->Tick(); // period of Timer2 brought forward
        // Ticking again before the search has ended keeps the shortened Timer2 instead of starting
        // a new five seconds.
        Form10->CheckBox1->click();
        QVERIFY(Form10->CheckBox1->isChecked());
        QCOMPARE(Form10->Timer2->interval(), 100); // not restarted at 5000
        ReadingThenTick(60);
        // 60 lowers the low from 70 while the high stays 70, so the earlier limits were kept.
        QCOMPARE(Limits(), (QPair<QString, QString>{"60", "70"})); // tracking resumed, limits kept
        Form10->Timer2->Tick();
        QVERIFY(Idle());

        // A new window after the end starts afresh with five seconds.
        Form10->CheckBox1->click();
        // A new search starts with a full five seconds and boxes reset to 0 and 255; the first
        // reading, 65, then sets both.
        QCOMPARE(Form10->Timer2->interval(), 5000);
        QCOMPARE(Limits(), (QPair<QString, QString>{"0", "255"}));
        ReadingThenTick(65);
        QCOMPARE(Limits(), (QPair<QString, QString>{"65", "65"}));
    }

    void closingEndsAWindow()
    {
        // Opening sets the main Timer1 to 500 ms and starts the dialog's poll.
        Form1->T3Click();
        QCOMPARE(Form1->Timer1->interval(), 500);
        QVERIFY(Form10->Timer1->isEnabled());
        Form10->CheckBox1->click();
        ReadingThenTick(33);
        // Closing during a search ends it, stops the poll and sets the main Timer1 to 300 ms,
        // keeping the limits found so far.
        QVERIFY(Form10->close());
        QVERIFY(!Form10->isVisible());
        QVERIFY(Idle());
        QVERIFY(!Form10->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 300);
        QCOMPARE(Limits(), (QPair<QString, QString>{"33", "33"}));
        // Opening again restarts the poll, with no search running.
        Form1->T3Click();
        QVERIFY(Idle());
        QVERIFY(Form10->Timer1->isEnabled());
    }

    void closeWithANegativePeriodLeavesNoWindowHalfEnded()
    {
        Form1->T3Click();
        Form10->CheckBox1->click();
        // A negative period makes close raise a range error after the search has ended and the
        // poll stopped. The main Timer1 keeps 500 ms and the dialog stays open.
        Form1->UpdateInterval = -1;
        QVERIFY(!Form10->close());
        QCOMPARE(TestDialogs().Errors(), QStringList{"Range check error."});
        QVERIFY(Form10->isVisible());
        QVERIFY(Idle());
        QVERIFY(!Form10->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 500);
    }

    void readAndPollSendTheirCommands()
    {
        OpenPeer();
        Form10->button3->click();
        // Read sends "l~", and each poll tick sends "k~".
        QCOMPARE(peer->Read(2), QByteArray("l~"));
        Form10->Timer1->Tick();
        Form10->Timer1->Tick();
        QCOMPARE(peer->Read(4), QByteArray("k~k~"));
    }

    void readPollAndSaveAgainstTheDevice()
    {
        // A local simulator, stopped when this slot returns.
        SimProcess sim;
        QVERIFY(sim.Start());
        QVERIFY(OpenMainPort(sim.Port()));
        // Emptied so the wait can only pass after the simulator's reply, whose 20 and 235 equal
        // init's values.
        Form10->Edit1->clear();
        Form10->button3Click();
        QTRY_COMPARE_WITH_TIMEOUT(Limits(), (QPair<QString, QString>{"20", "235"}), MustHappenWithin);
        // A marker that only the poll's reply can replace.
        Form10->Label6->setText("x");
        Form10->Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(Form10->Label6->text() != QLatin1String("x"), MustHappenWithin);
        QVERIFY(Form10->Label10->text().endsWith(QLatin1String(" v")));
        Form10->Edit1->setText("18");
        Form10->Button2Click();
        // 18 as typed, and 235 from the earlier reply.
        QTRY_VERIFY_WITH_TIMEOUT(sim.Commands().contains("o18,235~"), MustHappenWithin);
        // The log begins with the read, then the poll.
        QCOMPARE(sim.Commands().mid(0, 2), (QStringList{"l~", "k~"}));
        QVERIFY(TestDialogs().shown.isEmpty());
    }
};

KOVA_TEST(ThrottleTest)
#include "test_params_throttle.moc"
