// The air temperature dialog: the signed-byte encoding, the box rules, the
// table reply, the save and the close; and a read, poll and save against the
// device simulator. Its live sensor reply is tested beside the MAP input
// dialog's, which works the same way.
#include "app/Unit1.h"
#include "params/SensorRules.h"
#include "params/Unit11.h"
#include "params/Unit9.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SensorFixture.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "toolkit/Exceptions.h"

#include <QFocusEvent>
#include <QLocale>
#include <QTest>
#include <memory>

namespace {
// Table reads the air temperature table boxes in their order, and SetTable writes one text into
// each. init fills them with Numbers(120, -10), which is the same table the simulator's read
// returns in readPollAndSaveAgainstTheDevice. That is why the device test first sets every box to
// "1": a completed read is then visible.
QStringList Table() { return BoxTexts(Form11->TableBoxes()); }
void SetTable(const QStringList& texts) { SetBoxTexts(Form11->TableBoxes(), texts); }
} // namespace

class AirTempTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyPeer> peer;

    // A QVERIFY that fails inside this helper returns only from the helper. The calling case goes
    // on but is already marked as failed.
    void OpenPeer()
    {
        peer = std::make_unique<PtyPeer>();
        QVERIFY(OpenMainPort(peer->Port()));
    }

private slots:
    // Puts the window back as each case expects it: hidden, its live readout timer stopped, the
    // table refilled, and the two labels at their start texts. The palettes are reset so that the
    // current-row colour a poll paints cannot carry into the next case.
    void init()
    {
        QuietGreetedMainWindow(); // the sensor windows are opened on a greeted link
        Form11->hide();
        Form11->Timer1->setEnabled(false);
        SetTable(Numbers(120, -10));
        Form11->Label20->setText("0,0");
        Form11->Label22->setText("0");
        for (QLineEdit* box : Form11->TableBoxes())
            box->setPalette(QPalette());
        TestDialogs().Clear();
    }
    // Closes the port, drops the peer, sets the default locale back to C and runs init again. The
    // next case then starts from the same state whether or not this one opened a port.
    void cleanup()
    {
        CloseMainPort();
        peer.reset();
        QLocale::setDefault(QLocale::c());
        init();
    }

    // Only a text that parses as a negative whole number is encoded, as value + 255: -1 gives 254,
    // -100 gives 155. Any other text is sent exactly as typed, so "007", "+5" and "-0" keep their
    // form (-0 has the value 0 and is not negative).
    void encodeSignedByte_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::newRow("positive") << "20" << "20";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("top") << "150" << "150";
        QTest::newRow("-1") << "-1" << "254";
        QTest::newRow("-100") << "-100" << "155";
        QTest::newRow("not re-formatted") << "007" << "007";
        QTest::newRow("minus zero is no negative") << "-0" << "-0";
        QTest::newRow("plus sign kept") << "+5" << "+5";
    }
    void encodeSignedByte()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QCOMPARE(EncodeSignedByte(text), sent);
    }

    // Each text (empty, a lone minus, a minus behind the digits, a decimal) must throw. The
    // message quotes the text and has no full stop. If nothing throws, QFAIL ends the case.
    void encodeSignedByteOfNoWholeNumberFails()
    {
        for (const QString& text : {QString(), QStringLiteral("-"), QStringLiteral("5-"), QStringLiteral("1.5")}) {
            try {
                EncodeSignedByte(text);
                QFAIL("no error");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), "'" + text + "' is not a valid integer value");
            }
        }
    }

    // CelsiusRule keeps a box inside -100..150. Out-of-range values are clamped to the nearer
    // bound (200 gives 150, -150 gives -100). An empty text becomes 0, leading zeros and "-0" are
    // normalised, and a lone minus is kept so that a negative number can still be typed.
    void rule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("lone minus stays") << "-" << "-";
        QTest::newRow("second minus taken back") << "--" << "-";
        QTest::newRow("leading zeros") << "007" << "7";
        QTest::newRow("minus zero") << "-0" << "0";
        QTest::newRow("negative") << "-5" << "-5";
        QTest::newRow("above") << "200" << "150";
        QTest::newRow("below") << "-150" << "-100";
        QTest::newRow("bounds") << "-100" << "-100";
    }
    void rule()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(CelsiusRule(text), shown);
    }

    // Keys go through the real Edit4 after selectAll, so the first key replaces the old text. A
    // letter, blank, plus or point is dropped without an error. "5-" stays in the box but raises
    // one error box, whose text ends with a full stop.
    void typing_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("errors");
        QTest::newRow("minus then 5") << "-5" << "-5" << 0;
        QTest::newRow("two minus signs") << "--" << "-" << 0;
        QTest::newRow("200") << "200" << "150" << 0;
        QTest::newRow("-150") << "-150" << "-100" << 0;
        QTest::newRow("letter, blank, plus, point dropped") << "a +.4" << "4" << 0;
        QTest::newRow("minus behind digits") << "5-" << "5-" << 1;
    }
    void typing()
    {
        QFETCH(QString, keys);
        QFETCH(QString, text);
        QFETCH(int, errors);
        Form11->Edit4->selectAll();
        QTest::keyClicks(Form11->Edit4, keys);
        QCOMPARE(Form11->Edit4->text(), text);
        QCOMPARE(TestDialogs().Errors().size(), errors);
        if (errors)
            QCOMPARE(TestDialogs().Errors().first(), "'" + text + "' is not a valid integer value.");
    }

    // Backspace on the last digit leaves "0", not an empty box. A lone minus becomes "0" only on a
    // focus-out with the Tab reason. The ActiveWindowFocusReason out at the end leaves it as "-".
    void clearingGivesZeroAndALoneMinusBecomesZeroOnLeaving()
    {
        Form11->Edit2->setText("7");
        Form11->Edit2->end(false);
        QTest::keyClick(Form11->Edit2, Qt::Key_Backspace);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("0"));
        Form11->Edit2->selectAll();
        QTest::keyClicks(Form11->Edit2, "-");
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("-"));
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(Form11->Edit2, &out);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("0"));
        // Switching to another window is no exit.
        Form11->Edit2->setText("-");
        QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(Form11->Edit2, &away);
        QCOMPARE(Form11->Edit2->text(), QStringLiteral("-"));
    }

    // Each reply field passes through the box rule on arrival: 200 gives 150, 007 gives 7, -150
    // gives -100, and an empty field gives 0. The trailing ",5" shows in no box, since Table()
    // still equals the fields. No dialog of any kind is shown.
    void replyFillsAndNormalises()
    {
        QStringList fields = Numbers(100, -10);
        fields[3] = "200";
        fields[4] = "007";
        fields[5] = "-150";
        fields[6] = "";
        Receive("j" + fields.join(',').toLatin1() + ",5~");
        QVERIFY(TestDialogs().shown.isEmpty());
        fields[3] = "150";
        fields[4] = "7";
        fields[5] = "-100";
        fields[6] = "0";
        QCOMPARE(Table(), fields);
    }

    // A field that is no whole number raises one error box but stays in its box. The fields after
    // it are still filled.
    void replyWithNoWholeNumberGoesOn()
    {
        QStringList fields = Numbers(100, -10);
        fields[2] = "1x";
        Receive("j" + fields.join(',').toLatin1() + "~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"'1x' is not a valid integer value."});
        QCOMPARE(Table(), fields);
    }

    // Only three fields arrive. The first three boxes take 1, 2 and 3, and reaching for index 3
    // raises the out-of-bounds error. Every later box keeps the value init gave it.
    void shortReplyFillsTheRowsPresent()
    {
        Receive("j1,2,3~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (3)"});
        QStringList expected = Numbers(120, -10);
        expected[0] = "1", expected[1] = "2", expected[2] = "3";
        QCOMPARE(Table(), expected);
    }

    // The save sends "p", every box joined by commas, then "~". Negative texts are encoded, so -1
    // goes out as 254 and -100 as 155. The window's own live timer keeps running, while the main
    // poll stops and its one-off pause timer starts. The HeldTimers guard stops that pause from
    // ending before it is checked.
    void save()
    {
        OpenPeer();
        Form1->Timer1->setInterval(500);
        Form1->Timer1->setEnabled(true);
        Form11->Timer1->setEnabled(true);
        QStringList texts = Numbers(10, 1);
        texts[0] = "20", texts[1] = "0", texts[2] = "-1", texts[3] = "-100", texts[4] = "150";
        SetTable(texts);
        const HeldTimers pause{Form1->second_disable}; // the poll's pause may not end before it is checked
        Form11->Button2->click();
        texts[2] = "254", texts[3] = "155";
        const QByteArray expected = "p" + texts.join(',').toLatin1() + "~";
        QCOMPARE(peer->Read(expected.size()).left(expected.size()), expected); // a poll may follow
        QVERIFY(Form11->Timer1->isEnabled());
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(Form1->second_disable->isEnabled());
        QVERIFY(TestDialogs().shown.isEmpty());
    }

    // The save stops at Edit3 ("5-") and raises only its error, so Edit6's lone minus is never
    // reached. No "p" command leaves the port. The main poll's pause is still started.
    void saveStopsAtABoxWithoutAWholeNumber()
    {
        OpenPeer();
        Form11->Timer1->setEnabled(true);
        Form11->Edit3->selectAll();
        QTest::keyClicks(Form11->Edit3, "5-");
        Form11->Edit6->selectAll();
        QTest::keyClicks(Form11->Edit6, "-");
        const HeldTimers pause{Form1->second_disable}; // the poll's pause may not end before it is checked
        TestDialogs().Clear();
        Form11->Button2->click();
        QCOMPARE(TestDialogs().Errors(), QStringList{"'5-' is not a valid integer value."});
        QVERIFY(!SentSoFar(*peer).contains('p')); // the running poll's "h~" only
        QVERIFY(Form1->second_disable->isEnabled());
        // The live readout goes on.
        QVERIFY(Form11->Timer1->isEnabled());
    }

    // Read sends "j~". Each tick of the window's timer sends one "h~", so two ticks give "h~h~".
    void readAndPollSendTheirCommands()
    {
        OpenPeer();
        Form11->Button1->click();
        QCOMPARE(peer->Read(2), QByteArray("j~"));
        Form11->Timer1->Tick();
        Form11->Timer1->Tick();
        QCOMPARE(peer->Read(4), QByteArray("h~h~"));
    }

    // A1Click opens the window and sets the main poll to 500 ms. Closing it gives back 300 ms even
    // while the window opened by M1Click is still open. Reopening sets 500 ms again.
    void closeGivesTheMainPollItsPeriodBack()
    {
        Form1->A1Click();
        QCOMPARE(Form1->Timer1->interval(), 500);
        QVERIFY(Form11->Timer1->isEnabled());
        // Another sensor window still open makes no difference.
        Form1->M1Click();
        QVERIFY(Form11->close());
        QVERIFY(!Form11->isVisible());
        QVERIFY(!Form11->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 300);
        QVERIFY(Form9->close());
        Form1->A1Click();
        QCOMPARE(Form1->Timer1->interval(), 500);
        QVERIFY(Form11->close());
    }

    // With UpdateInterval at -1 the close is refused with a range error, and the window stays
    // visible. Its timer is already stopped by then, and the main poll keeps 500 ms.
    void closeWithANegativePeriodFails()
    {
        Form1->A1Click();
        Form1->UpdateInterval = -1;
        QVERIFY(!Form11->close());
        QCOMPARE(TestDialogs().Errors(), QStringList{"Range check error."});
        QVERIFY(Form11->isVisible());
        QVERIFY(!Form11->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 500);
    }

    // This run goes end to end against the simulator. A read replaces the all-"1" boxes with the
    // device table. A poll makes Label22 hold a 1-based row number, and that row's box takes the
    // current-row colour.
    void readPollAndSaveAgainstTheDevice()
    {
        SimProcess sim;
        QVERIFY(sim.Start());
        QVERIFY(OpenMainPort(sim.Port()));
        SetTable(QStringList(17, "1"));
        Form11->Button1Click();
        QTRY_COMPARE_WITH_TIMEOUT(Table(), Numbers(120, -10), MustHappenWithin);

        Form11->Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(Form11->Label22->text() != QLatin1String("0"), MustHappenWithin);
        QCOMPARE(BoxColour(Form11->TableBoxes().value(Form11->Label22->text().toInt() - 1)), CurrentRowColour());

        // Typing -7 into the first box and saving sends -7 + 255 = 248. Every other negative entry
        // of the table is likewise raised by 255 before it goes out.
        Form11->Edit1->selectAll();
        QTest::keyClicks(Form11->Edit1, "-7");
        Form11->Button2Click();
        QStringList sent = Numbers(120, -10);
        sent[0] = "248";
        for (QString& value : sent)
            if (value.startsWith('-'))
                value = QString::number(value.toInt() + 255);
        const QString expected = "p" + sent.join(',') + "~";
        QTRY_VERIFY_WITH_TIMEOUT(sim.Commands().contains(expected), MustHappenWithin);
        QCOMPARE(sim.Commands().mid(0, 2), (QStringList{"j~", "h~"}));

        // The device keeps degrees: a read after a save gives back what was
        // saved, and so does a read after a save of what that read showed.
        QStringList saved = Numbers(120, -10);
        // Each round reads the table back and then saves it unchanged. So the same "p" command
        // must reach the device three times in all: once from the first save and once per round.
        saved[0] = "-7";
        for (int round = 0; round < 2; ++round) {
            SetTable(QStringList(17, "1"));
            Form11->Button1Click();
            QTRY_COMPARE_WITH_TIMEOUT(Table(), saved, MustHappenWithin);
            Form11->Button2Click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(sim.Commands().count(expected), 3, MustHappenWithin);
        Form11->Timer1->setEnabled(false);
        QVERIFY(TestDialogs().shown.isEmpty());
    }
};

KOVA_TEST(AirTempTest)
#include "test_params_airtemp.moc"
