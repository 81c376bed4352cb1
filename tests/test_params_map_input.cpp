// The MAP input dialog: its box rules, the settings reply, the live sensor
// reply with the row highlight (and the air temperature dialog's, which works
// the same way), the chart, the save and the close; and a read, poll and save
// against the device simulator.
#include "app/Unit1.h"
#include "params/SensorRules.h"
#include "params/Unit11.h"
#include "params/Unit9.h"
#include "support/ChartFixture.h"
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
#include <QChart>
#include <QTest>
#include <QValueAxis>
#include <cmath>
#include <memory>

namespace {
QStringList Table() { return BoxTexts(Form9->TableBoxes()); }
void SetTable(const QStringList& texts) { SetBoxTexts(Form9->TableBoxes(), texts); }

// The rows (1..17) whose box is sky blue.
QList<int> Highlighted(const QList<QLineEdit*>& boxes = Form9->TableBoxes())
{
    // Rows in the current-row colour are collected as positive numbers. A box that has neither
    // that colour nor the window colour goes in as its negative row number, so comparing against a
    // list of positive rows fails. For example, row 5 lit and row 3 in some third colour gives
    // {-3, 5}.
    QList<int> rows;
    for (int n = 0; n < boxes.size(); ++n)
        if (BoxColour(boxes[n]) == CurrentRowColour())
            rows.append(n + 1);
        else if (BoxColour(boxes[n]) != WindowColour())
            rows.append(-(n + 1)); // neither colour: shows up as a failure
    return rows;
}

// Reads Series1 back as point labels and point values, in series order. The chart checks below
// compare against these.
QStringList ChartLabels() { return SeriesLabels(Form9->Series1); }
QList<double> ChartValues() { return SeriesValues(Form9->Series1); }

// Sends a synthetic tab focus-out to the box. This runs its leave handling without moving real
// focus or showing the window.
void Leave(QLineEdit* box)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(box, &out);
}
} // namespace

class MapInputTest : public QObject {
    Q_OBJECT
    std::unique_ptr<PtyPeer> peer;

    // Opens the main port on a pseudo-terminal peer, so the bytes the dialog writes can be read
    // back from the other end.
    void OpenPeer()
    {
        peer = std::make_unique<PtyPeer>();
        QVERIFY(OpenMainPort(peer->Port()));
    }

private slots:
    // Puts both sensor dialogs back to one known state before every test. The table is set to
    // Numbers(10, 15), which the chart checks read as 10, 25, 40 and so on. CheckBox1 is cleared
    // and the increment button is chosen.
    void init()
    {
        QuietGreetedMainWindow(); // the sensor windows are opened on a greeted link
        Form9->hide();
        // With the dialog's poll off, no "v~" request goes out on its own between steps.
        Form9->Timer1->setEnabled(false);
        Form9->CheckBox1->setChecked(false);
        Form9->RadioButton1->setChecked(true);
        Form9->Edit20->setText("0");
        Form9->Edit21->setText("0");
        Form9->Edit22->setText("0");
        SetTable(Numbers(10, 15));
        Form9->Label20->setText("0,0");
        Form9->Label22->setText("0");
        // Resetting every palette clears any row highlight left by a live reply, in this dialog
        // and in the air temperature dialog.
        for (QLineEdit* box : Form9->TableBoxes() + Form11->TableBoxes())
            box->setPalette(QPalette());
        Form11->Label20->setText("0,0");
        Form11->Label22->setText("0");
        // Forgets the dialogs recorded so far, so each test sees only its own errors.
        TestDialogs().Clear();
    }
    // Closes the port before dropping the peer it was opened on. Several tests switch to a German
    // default locale, so the C locale is put back before the form state is reset again.
    void cleanup()
    {
        CloseMainPort();
        peer.reset();
        QLocale::setDefault(QLocale::c());
        init();
    }

    // Table boxes clamp to 0..510 and setting boxes to 0..200. Empty or negative text gives 0, and
    // leading zeros and a plus sign are dropped. For example, "600" becomes 510 in the table and
    // 200 in a setting.
    void rules_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("table");   // a calibration table box
        QTest::addColumn<QString>("setting"); // a setting box
        QTest::newRow("empty") << "" << "0" << "0";
        QTest::newRow("leading zeros") << "007" << "7" << "7";
        QTest::newRow("in both ranges") << "200" << "200" << "200";
        QTest::newRow("above the setting range") << "250" << "250" << "200";
        QTest::newRow("table top") << "510" << "510" << "200";
        QTest::newRow("above both") << "600" << "510" << "200";
        QTest::newRow("negative") << "-5" << "0" << "0";
        QTest::newRow("plus sign") << "+12" << "12" << "12";
    }
    void rules()
    {
        QFETCH(QString, text);
        QFETCH(QString, table);
        QFETCH(QString, setting);
        QCOMPARE(MapTableRule(text), table);
        QCOMPARE(MapSettingRule(text), setting);
    }

    // Text that is not a whole int throws. "99999999999" is past the int range, so it fails like
    // "1.5" and "abc". The exception text has no final period; the error dialogs shown elsewhere
    // carry one.
    void ruleOnNoWholeNumberFails()
    {
        for (const QString& text : {QStringLiteral("1.5"), QStringLiteral("abc"), QStringLiteral("99999999999")}) {
            try {
                MapTableRule(text);
                QFAIL("no error");
            } catch (const Exception& e) {
                QCOMPARE(e.Message(), "'" + text + "' is not a valid integer value");
            }
        }
    }

    // The field is a count of hundredths of a volt. It is shown in volts to at most two places
    // with trailing zeros dropped, so 250 gives 2.5 and 231.6 gives 2.316, shown as 2.32. As a
    // double, 0.015 sits just below the half and so shows 0.01, while 0.005 shows 0.01.
    void hundredthsToVolts_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("volts");
        QTest::newRow("245") << QByteArray("245") << "2.45";
        QTest::newRow("250") << QByteArray("250") << "2.5";
        QTest::newRow("500") << QByteArray("500") << "5";
        QTest::newRow("0") << QByteArray("0") << "0";
        QTest::newRow("0.125 V rounds up") << QByteArray("12.5") << "0.13";
        QTest::newRow("0.015 V is held below the half") << QByteArray("1.5") << "0.01";
        QTest::newRow("0.005 V rounds up") << QByteArray("0.5") << "0.01";
        QTest::newRow("below the half") << QByteArray("0.4") << "0";
        QTest::newRow("decimal point") << QByteArray("231.6") << "2.32";
    }
    void hundredthsToVolts()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, volts);
        QCOMPARE(HundredthsToVolts(field), volts);
    }

    // Output follows the default locale, but the field itself must use a period. With a German
    // locale, "245" shows as "2,45", while the device text "2,45" is rejected.
    void hundredthsToVoltsUsesTheUsersSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        QCOMPARE(HundredthsToVolts("245"), QStringLiteral("2,45"));
        try {
            HundredthsToVolts("2,45");
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("'2,45' is not a valid floating point value"));
        }
    }

    // Timer1 polls every 100 ms once enabled, and SpeedButton1 starts disabled.
    void startState()
    {
        // The form as created (init() puts back the same texts).
        QCOMPARE(Form9->windowTitle(), QStringLiteral("MAP Input (MIN)"));
        QCOMPARE(Form9->size(), QSize(453, 551));
        QCOMPARE(Form9->Timer1->interval(), 100);
        QVERIFY(!Form9->SpeedButton1->isEnabled());
        QCOMPARE(Form9->Label1->text(), QStringLiteral("0.00 v"));
        QCOMPARE(Form9->Label16->text(), QStringLiteral("4.65 v"));
        QCOMPARE(Form9->Label17->text(), QStringLiteral("5.00 v"));
        QCOMPARE(Form9->Label36->text(), QStringLiteral("*1 point ~= 0.019 v."));
        QCOMPARE(Form9->CheckBox1->text(), QStringLiteral("Use simple MPX method"));
    }

    // A reply is "m", five setting fields, the 17 table rows, then "~". The setting fields are, in
    // order: the value for Edit21, Edit22, the direction, Edit20 and the simple MPX flag. Each
    // value passes its box rule: 250 becomes 200, 040 becomes 40, and in the table 600 becomes
    // 510, 007 becomes 7 and an empty field becomes 0. The extra "99" after row 17 raises nothing.
    void replyFillsAndNormalises()
    {
        QStringList table = Numbers(20, 10);
        table[0] = "600";
        table[1] = "007";
        table[16] = "";
        Receive("m250,10,2,040,1," + table.join(',').toLatin1() + ",99~");
        QVERIFY(TestDialogs().shown.isEmpty());
        QCOMPARE(Form9->Edit21->text(), QStringLiteral("200"));
        QCOMPARE(Form9->Edit22->text(), QStringLiteral("10"));
        QVERIFY(Form9->RadioButton2->isChecked() && !Form9->RadioButton1->isChecked());
        QCOMPARE(Form9->Edit20->text(), QStringLiteral("40"));
        QVERIFY(Form9->CheckBox1->isChecked());
        table[0] = "510";
        table[1] = "7";
        table[16] = "0";
        QCOMPARE(Table(), table);
        // The curve is drawn from the normalised boxes.
        QCOMPARE(ChartValues().first(), 510.0);
        QCOMPARE(ChartValues().at(2), 40.0);
        // The labels step 0.31 V from 0 up to 4.65 at the sixteenth point, and the last point is
        // 5. For example, the eleventh label is 10 × 0.31 = 3.1. These match the form's "4.65 v"
        // and "5.00 v" labels.
        QCOMPARE(ChartLabels(), (QStringList{"0", "0.31", "0.62", "0.93", "1.24", "1.55", "1.86", "2.17", "2.48", "2.79",
                                             "3.1", "3.41", "3.72", "4.03", "4.34", "4.65", "5"}));

        // Direction 1 selects increment; any other whole number decrement.
        Receive("m1,2,1,3,0," + table.join(',').toLatin1() + "~");
        QVERIFY(Form9->RadioButton1->isChecked() && !Form9->RadioButton2->isChecked());
        QVERIFY(!Form9->CheckBox1->isChecked());
        Receive("m1,2,7,3,2," + table.join(',').toLatin1() + "~");
        QVERIFY(Form9->RadioButton2->isChecked());
        QVERIFY(!Form9->CheckBox1->isChecked());
    }

    // Chart labels take the locale's separator too, so 0.31 shows as "0,31".
    void chartLabelsUseTheUsersSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        Receive("m1,2,1,3,0," + Numbers(5, 5).join(',').toLatin1() + "~");
        QCOMPARE(ChartLabels().at(1), QStringLiteral("0,31"));
        QCOMPARE(ChartLabels().at(10), QStringLiteral("3,1"));
    }

    // A box rule that fails only reports and leaves the raw text in the box, and the reply carries
    // on with later fields. The redraw then reads the boxes as integers and stops at "4x", so the
    // chart holds rows 1 to 3 only (20, 30, 40).
    void boxThatGetsNoNumberKeepsItsTextAndTheReplyGoesOn()
    {
        QStringList table = Numbers(20, 10);
        table[3] = "4x";
        Receive("m5,abc,2,6,0," + table.join(',').toLatin1() + "~");
        // Two failing rules (correction and row 4), then a redraw that fails at row 4.
        QCOMPARE(TestDialogs().Errors(), (QStringList{"'abc' is not a valid integer value.",
                                                      "'4x' is not a valid integer value.",
                                                      "'4x' is not a valid integer value."}));
        QCOMPARE(Form9->Edit21->text(), QStringLiteral("5"));
        QCOMPARE(Form9->Edit22->text(), QStringLiteral("abc"));
        QVERIFY(Form9->RadioButton2->isChecked());
        QCOMPARE(Form9->Edit20->text(), QStringLiteral("6"));
        QCOMPARE(Table(), table);
        QCOMPARE(ChartValues(), (QList<double>{20, 30, 40}));

        // The same text again runs no rule: no new error.
        TestDialogs().Clear();
        // The box texts already match, so no box rule fires again. Only the redraw's error comes
        // back.
        Receive("m5,abc,2,6,0," + table.join(',').toLatin1() + "~");
        QCOMPARE(TestDialogs().Errors(), QStringList{"'4x' is not a valid integer value."}); // the redraw alone
    }

    // Unlike a box rule, a failing direction or flag field, or a field list that runs out, ends
    // the reply. Fields already applied stay, later ones keep their init values, and no redraw
    // happens. With five table rows, the sixth row asks for index 10 of a ten-field list.
    void replyThatEndsEarly_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("edit20");
        QTest::addColumn<int>("tableRowsSet");
        QTest::newRow("direction not a number") << QByteArray("7,8,x,9,1") << "'x' is not a valid integer value."
                                                << "0" << 0;
        QTest::newRow("flag not a number") << QByteArray("7,8,1,9,y") << "'y' is not a valid integer value." << "9"
                                           << 0;
        QTest::newRow("five table rows") << QByteArray("7,8,1,9,0,1,2,3,4,5") << "List index out of bounds (10)"
                                         << "9" << 5;
    }
    void replyThatEndsEarly()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, error);
        QFETCH(QString, edit20);
        QFETCH(int, tableRowsSet);
        // Draws the chart once, so there is a series to compare against after the failed reply.
        Form9->paint();
        const QList<double> chartBefore = ChartValues();
        Receive("m" + payload + "~");
        QCOMPARE(TestDialogs().Errors(), QStringList{error});
        QCOMPARE(Form9->Edit21->text(), QStringLiteral("7"));
        QCOMPARE(Form9->Edit22->text(), QStringLiteral("8"));
        QCOMPARE(Form9->Edit20->text(), edit20);
        QVERIFY(!Form9->CheckBox1->isChecked());
        QStringList expected = Numbers(10, 15);
        for (int n = 0; n < tableRowsSet; ++n)
            expected[n] = QString::number(n + 1);
        QCOMPARE(Table(), expected);
        QCOMPARE(ChartValues(), chartBefore); // not redrawn
    }

    // "v" replies go to the MAP dialog and "h" replies to the air temperature dialog, with the
    // payload "hundredths,row". Rows 1 to 17 move the highlight. A row of 0 or below leaves the
    // old highlight lit, while 18 clears it and lights nothing. The position label is written
    // before the row is read as a number, so "7x" shows up while row 5 stays lit.
    void liveReply_data()
    {
        QTest::addColumn<char>("kind"); // "v" MAP input, "h" air temperature
        QTest::addColumn<QByteArrayList>("payloads");
        QTest::addColumn<QString>("volts");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QList<int>>("highlighted");
        QTest::addColumn<QStringList>("errors");
        for (char kind : {'v', 'h'}) {
            // Prefixes each row name with the dialog, so the two sets of rows get distinct names,
            // and puts the kind in the first column.
            auto row = [kind](const char* name) -> QTestData& {
                return QTest::addRow("%s: %s", kind == 'v' ? "MAP" : "air", name) << kind;
            };
            row("row 5") << QByteArrayList{"245,5"} << "2.45" << "5" << QList<int>{5} << QStringList{};
            row("row 17") << QByteArrayList{"500,17"} << "5" << "17" << QList<int>{17} << QStringList{};
            row("row 1") << QByteArrayList{"0,1"} << "0" << "1" << QList<int>{1} << QStringList{};
            row("moves") << QByteArrayList{"245,5", "231,6"} << "2.31" << "6" << QList<int>{6} << QStringList{};
            row("0 keeps the row") << QByteArrayList{"245,5", "0,0"} << "0" << "0" << QList<int>{5} << QStringList{};
            row("negative keeps the row") << QByteArrayList{"245,5", "1,-2"} << "0.01" << "-2" << QList<int>{5}
                                          << QStringList{};
            row("18 names no row") << QByteArrayList{"245,5", "250,18"} << "2.5" << "18" << QList<int>{}
                                   << QStringList{};
            row("voltage no number") << QByteArrayList{"245,5", "x,7"} << "2.45" << "5" << QList<int>{5}
                                     << QStringList{"'x' is not a valid floating point value."};
            row("no position") << QByteArrayList{"245,5", "300"} << "3" << "5" << QList<int>{5}
                               << QStringList{"List index out of bounds (1)"};
            row("position no number") << QByteArrayList{"245,5", "300,7x"} << "3" << "7x" << QList<int>{5}
                                      << QStringList{"'7x' is not a valid integer value."};
        }
    }
    void liveReply()
    {
        QFETCH(char, kind);
        QFETCH(QByteArrayList, payloads);
        QFETCH(QString, volts);
        QFETCH(QString, position);
        QFETCH(QList<int>, highlighted);
        QFETCH(QStringList, errors);
        const bool map = kind == 'v';
        const QList<QLineEdit*> boxes = map ? Form9->TableBoxes() : Form11->TableBoxes();
        QLabel* voltage = map ? Form9->Label20 : Form11->Label20;
        QLabel* current = map ? Form9->Label22 : Form11->Label22;
        QCOMPARE(Highlighted(boxes), QList<int>{}); // nothing before the first reply
        // The dialog's poll is on during the replies. Without the simple MPX flag, a reply must
        // leave it running.
        Form9->Timer1->setEnabled(true);
        for (const QByteArray& payload : payloads)
            Receive(kind + payload + "~");
        QCOMPARE(TestDialogs().Errors(), errors);
        QCOMPARE(voltage->text(), volts);
        QCOMPARE(current->text(), position);
        QCOMPARE(Highlighted(boxes), highlighted);
        QVERIFY(Form9->Timer1->isEnabled());
        // The other dialog is not touched.
        QCOMPARE(Highlighted(map ? Form11->TableBoxes() : Form9->TableBoxes()), QList<int>{});
        QCOMPARE((map ? Form11->Label22 : Form9->Label22)->text(), QStringLiteral("0"));
    }

    // One chunk can carry two frames; each "~" closes one reply, and each reply goes to its own
    // dialog.
    void liveVoltageUsesTheUsersSeparator()
    {
        QLocale::setDefault(QLocale(QLocale::German));
        Receive("v231,5~h245,6~");
        QCOMPARE(Form9->Label20->text(), QStringLiteral("2,31"));
        QCOMPARE(Form11->Label20->text(), QStringLiteral("2,45"));
    }

    // Once the flag is ticked, a "v" reply is not parsed at all: "garbage" raises nothing. The
    // reply stops the poll, writes "MPX" to both readouts and leaves the row lit by the earlier
    // reply.
    void simpleMpxStopsThePoll()
    {
        Receive("v245,5~");
        Receive("m1,2,1,3,1," + Numbers(10, 15).join(',').toLatin1() + "~");
        QVERIFY(Form9->CheckBox1->isChecked());
        Form9->Timer1->setEnabled(true); // the opener started it
        Receive("vgarbage~");
        QVERIFY(TestDialogs().shown.isEmpty()); // fields not read
        QVERIFY(!Form9->Timer1->isEnabled());
        QCOMPARE(Form9->Label20->text(), QStringLiteral("MPX"));
        QCOMPARE(Form9->Label22->text(), QStringLiteral("MPX"));
        QCOMPARE(Highlighted(), QList<int>{5});

        // Clearing the box by hand restarts nothing; the readouts keep "MPX".
        Form9->CheckBox1->setChecked(false);
        QVERIFY(!Form9->Timer1->isEnabled());
        QCOMPARE(Form9->Label20->text(), QStringLiteral("MPX"));
    }

    // Typed keys are filtered to digits, and each accepted key runs the box rule. For example,
    // "-4.a 2+" keeps only "42", and "999" in a table box ends as 510.
    void typing_data()
    {
        QTest::addColumn<int>("box"); // 1..17 table, 20..22 settings
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << 1 << "42" << "42";
        QTest::newRow("minus, point, letters, blank dropped") << 1 << "-4.a 2+" << "42";
        QTest::newRow("table clamps") << 2 << "999" << "510";
        QTest::newRow("setting clamps") << 20 << "250" << "200";
        QTest::newRow("setting") << 22 << "77" << "77";
    }
    void typing()
    {
        QFETCH(int, box);
        QFETCH(QString, keys);
        QFETCH(QString, text);
        // Box numbers 20 to 22 select Edit20 to Edit22; 1 to 17 select the table rows.
        QLineEdit* edit = box <= 17 ? Form9->TableBoxes()[box - 1] : QList<QLineEdit*>{Form9->Edit20, Form9->Edit21, Form9->Edit22}[box - 20];
        edit->selectAll();
        QTest::keyClicks(edit, keys);
        QCOMPARE(edit->text(), text);
        QVERIFY(TestDialogs().shown.isEmpty());
        QVERIFY(edit->text().size() <= 4);
    }

    // "ab" is set with signals blocked, so no rule replaces it. Of "123", only two keys fit, and
    // each one runs the rule, which fails on the letters: two errors. The five-character device
    // text "00600" reaches the rule whole and gives 510, where a cut "0060" would give 60.
    void tableBoxTakesFourTypedCharacters()
    {
        // Only a text that no rule could rewrite shows the limit: typing stops
        // at four characters, while the device's longer texts are kept whole.
        Form9->Edit3->blockSignals(true);
        Form9->Edit3->setText("ab");
        Form9->Edit3->blockSignals(false);
        Form9->Edit3->end(false);
        QTest::keyClicks(Form9->Edit3, "123");
        QCOMPARE(Form9->Edit3->text(), QStringLiteral("ab12"));
        QCOMPARE(TestDialogs().Errors().size(), 2);
        Receive("m0,0,1,0,0,1,2,00600~");
        QCOMPARE(Form9->Edit3->text(), QStringLiteral("510"));
        Form9->Edit20->setText("12345");
        QCOMPARE(Form9->Edit20->text(), QStringLiteral("200"));
    }

    // Emptying a box puts "0" back. Typing after it makes "05", which the rule reduces to "5" as
    // with leading zeros in the rules data.
    void deletingTheLastDigitLeavesZero()
    {
        Form9->Edit5->setText("7");
        Form9->Edit5->end(false);
        QTest::keyClick(Form9->Edit5, Qt::Key_Backspace);
        QCOMPARE(Form9->Edit5->text(), QStringLiteral("0"));
        QTest::keyClicks(Form9->Edit5, "5");
        QCOMPARE(Form9->Edit5->text(), QStringLiteral("5")); // "05"
        Form9->Edit21->setText("1");
        QTest::keyClick(Form9->Edit21, Qt::Key_Backspace);
        QCOMPARE(Form9->Edit21->text(), QStringLiteral("0"));
    }

    // Setting a box's text runs only its rule. The chart is redrawn when a table box loses focus,
    // not when a setting box does.
    void leavingATableBoxRedrawsTheChart()
    {
        Form9->paint();
        Form9->Edit3->setText("333");
        QCOMPARE(ChartValues().at(2), 40.0);
        Leave(Form9->Edit20); // a setting box: no redraw
        QCOMPARE(ChartValues().at(2), 40.0);
        Leave(Form9->Edit3);
        QCOMPARE(ChartValues().at(2), 333.0);
        QCOMPARE(ChartValues().size(), 17);
    }

    // A table of equal values still gets a kPa scale: labels every 50 kPa,
    // at least two of them.
    void equalValuesStillHaveAScale_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* value : {"0", "300", "510"})
            QTest::newRow(value) << value;
    }
    // Fills all 17 rows with one value and draws it. The vertical axis must still span a range
    // around that value.
    void equalValuesStillHaveAScale()
    {
        QFETCH(QString, value);
        SetTable(QStringList(17, value));
        Form9->paint();
        Form9->DBChart1->Flush();
        auto* axis = qobject_cast<QValueAxis*>(Form9->DBChart1->chart()->axes(Qt::Vertical).value(0));
        QVERIFY(axis);
        QCOMPARE(axis->tickInterval(), 50.0);
        QCOMPARE(axis->tickAnchor(), 0.0);
        // Counts the multiples of 50 between the axis ends. For example, min -50 and max 50 give
        // floor(1) - ceil(-1) + 1 = 3 labels.
        const int labels = int(std::floor(axis->max() / 50) - std::ceil(axis->min() / 50)) + 1;
        QVERIFY2(labels >= 2, qPrintable(QStringLiteral("%1 .. %2").arg(axis->min()).arg(axis->max())));
        // Both ends must lie strictly beyond the value, so the flat line is not drawn on the axis
        // edge.
        QVERIFY(axis->min() < value.toInt() && axis->max() > value.toInt());
        QCOMPARE(axis->titleText(), QStringLiteral("kPa"));
        QVERIFY(Form9->DBChart1->Marks(Form9->Series1).isEmpty()); // this chart shows no marks
    }

    void leavingWithAnEmptyRowRedrawsUpToIt()
    {
        Form9->paint();
        // Before the first reply the boxes are empty: the redraw stops at the first.
        for (QLineEdit* box : Form9->TableBoxes())
            box->blockSignals(true), box->clear(), box->blockSignals(false);
        Form9->Edit1->blockSignals(true);
        Form9->Edit1->setText("12");
        Form9->Edit1->blockSignals(false);
        Leave(Form9->Edit1);
        // Row 1 is read, then row 2's empty text fails, so the chart holds the single point 12.
        QCOMPARE(TestDialogs().Errors(), QStringList{"'' is not a valid integer value."});
        QCOMPARE(ChartValues(), QList<double>{12});
    }

    // The save frame is "y", then the same five settings in reply order, then the table rows and
    // "~". Direction 1 means increment and 2 means decrement. The dialog's poll runs after a save
    // only while the simple MPX box is clear.
    void save_data()
    {
        QTest::addColumn<bool>("decrement");
        QTest::addColumn<bool>("simpleMpx");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("pollAfter");
        QTest::newRow("increment, MPX clear") << false << false << QByteArray("y10,5,1,20,0,") << true;
        QTest::newRow("decrement, MPX clear") << true << false << QByteArray("y10,5,2,20,0,") << true;
        QTest::newRow("increment, MPX ticked") << false << true << QByteArray("y10,5,1,20,1,") << false;
    }
    void save()
    {
        QFETCH(bool, decrement);
        QFETCH(bool, simpleMpx);
        QFETCH(QByteArray, head);
        QFETCH(bool, pollAfter);
        OpenPeer();
        // The main poll is started at 500 ms, so its stop on save can be seen.
        Form1->Timer1->setInterval(500);
        Form1->Timer1->setEnabled(true);
        Form9->Edit21->setText("10");
        Form9->Edit22->setText("5");
        Form9->Edit20->setText("20");
        (decrement ? Form9->RadioButton2 : Form9->RadioButton1)->setChecked(true);
        Form9->CheckBox1->setChecked(simpleMpx);
        const HeldTimers pause{Form1->second_disable}; // the poll's pause may not end before it is checked
        Form9->Button2->click();
        const QByteArray expected = head + Numbers(10, 15).join(',').toLatin1() + "~";
        // A poll request may follow the frame on the wire, so only the leading bytes are compared.
        QCOMPARE(peer->Read(expected.size()).left(expected.size()), expected); // a poll may follow
        QCOMPARE(Form9->Timer1->isEnabled(), pollAfter);
        // The main poll pauses for a second; the dialog's own is not paused.
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(Form1->second_disable->isEnabled());
        QVERIFY(TestDialogs().shown.isEmpty());
    }

    // The save frame carries the box texts unchecked. Here Edit22's "abc" goes out, set with
    // signals blocked so no rule touches it, next to init's defaults.
    void saveSendsTheTextsAsTheyStand()
    {
        OpenPeer();
        Form9->Edit22->blockSignals(true);
        Form9->Edit22->setText("abc"); // left by a failed rule
        Form9->Edit22->blockSignals(false);
        Form9->Button2Click();
        const QByteArray expected = "y0,abc,1,0,0," + Numbers(10, 15).join(',').toLatin1() + "~";
        QCOMPARE(peer->Read(expected.size()).left(expected.size()), expected); // a poll may follow
    }

    // The read button sends "m~", and each tick of the dialog's poll sends one "v~".
    void readAndPollSendTheirCommands()
    {
        OpenPeer();
        Form9->Button1->click();
        QCOMPARE(peer->Read(2), QByteArray("m~"));
        Form9->Timer1->Tick();
        Form9->Timer1->Tick();
        QCOMPARE(peer->Read(4), QByteArray("v~v~"));
    }

    // Closing stops the dialog's poll and gives the main poll a period of 300 on this greeted
    // link. It does not start or stop the main poll.
    void closeGivesTheMainPollItsPeriodBack()
    {
        Form1->M1Click(); // main poll 500 ms, dialog's poll on
        QVERIFY(Form9->isVisible());
        QCOMPARE(Form1->Timer1->interval(), 500);
        QVERIFY(Form9->Timer1->isEnabled());
        QVERIFY(Form9->close());
        QVERIFY(!Form9->isVisible());
        QVERIFY(!Form9->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 300);
        QVERIFY(!Form1->Timer1->isEnabled()); // neither started nor stopped

        // Opening again restarts the poll even with the simple MPX method.
        Form9->CheckBox1->setChecked(true);
        Form1->M1Click();
        QVERIFY(Form9->Timer1->isEnabled());
        Receive("v1,1~");
        QVERIFY(!Form9->Timer1->isEnabled());
    }

    // On a link not yet greeted, closing sets the main period to 2000 instead.
    void closeBeforeTheGreetingKeepsTheGreetingPeriod()
    {
        // Left open from the last connection while the next one awaits its greeting.
        Form1->Greeted = false;
        Form9->show();
        Form9->Timer1->setEnabled(true);
        QVERIFY(Form9->close());
        QVERIFY(!Form9->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 2000);
    }

    // With a negative UpdateInterval, close reports a range check error and refuses. By then the
    // dialog's poll is already off, while the main period is still 500, so the poll is stopped
    // before the period is set.
    void closeWithANegativePeriodFails()
    {
        Form1->M1Click();
        Form1->UpdateInterval = -1;
        QVERIFY(!Form9->close());
        QCOMPARE(TestDialogs().Errors(), QStringList{"Range check error."});
        QVERIFY(Form9->isVisible());
        QVERIFY(!Form9->Timer1->isEnabled());
        QCOMPARE(Form1->Timer1->interval(), 500);
    }

    // Round trip against the simulator: read, poll, edit one row, save, then check the frame it
    // received.
    void readPollAndSaveAgainstTheDevice()
    {
        SimProcess sim;
        QVERIFY(sim.Start());
        QVERIFY(OpenMainPort(sim.Port()));
        // "999" is clamped to 510 at once, so a row 1 text other than "510" shows that the read
        // reply has arrived.
        Form9->Edit1->setText("999");
        Form9->Button1Click();
        QTRY_VERIFY_WITH_TIMEOUT(Form9->Edit1->text() != QLatin1String("510"), MustHappenWithin);
        // Seventeen points mean the redraw after the reply has finished.
        QTRY_VERIFY_WITH_TIMEOUT(Form9->Series1->Count() == 17, MustHappenWithin);
        QVERIFY(TestDialogs().shown.isEmpty());
        // Rebuilds the fields in reply order, which is also the save order, to predict the save
        // frame.
        QStringList fields{Form9->Edit21->text(), Form9->Edit22->text(),
                           Form9->RadioButton1->isChecked() ? "1" : "2", Form9->Edit20->text(),
                           Form9->CheckBox1->isChecked() ? "1" : "0"};
        fields += Table();

        // The box is cleared so the next poll reply is parsed, and the flag field is updated to
        // match.
        Form9->CheckBox1->setChecked(false);
        fields[4] = "0";
        // Sends one poll request directly, without enabling the timer.
        Form9->Timer1Timer();
        QTRY_VERIFY_WITH_TIMEOUT(Form9->Label22->text() != QLatin1String("0"), MustHappenWithin);
        QCOMPARE(Highlighted(), QList<int>{Form9->Label22->text().toInt()});

        // Row 5 sits at index 9 of the fields, since five setting fields come before the table.
        Form9->Edit5->selectAll();
        QTest::keyClicks(Form9->Edit5, "123");
        fields[5 + 4] = "123";
        Form9->Button2Click();
        const QString expected = "y" + fields.join(',') + "~";
        QTRY_VERIFY_WITH_TIMEOUT(sim.Commands().contains(expected), MustHappenWithin);
        // The read and the poll must be the first commands the simulator saw, ahead of the save.
        QCOMPARE(sim.Commands().mid(0, 2), (QStringList{"m~", "v~"}));
    }
};

KOVA_TEST(MapInputTest)
#include "test_params_map_input.moc"
