// The parameter dialogs against the device simulator over a pseudo-terminal:
// read, the reply fills the controls, save, the device stores the block and
// gives it back on the next read.
#include "app/LiveData.h"
#include "app/Unit1.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "support/FakeDialogs.h"
#include "support/LinkFixture.h"
#include "support/ServiceCodeSettings.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"

#include <QTest>
#include <functional>

namespace {
// Replaces a box's text by typing.
void Retype(QLineEdit* edit, const QString& keys)
{
    // Selecting first makes the typed keys replace the whole text rather than insert at the
    // cursor.
    edit->selectAll();
    // Key events go through the box as a user's typing would, unlike setText.
    QTest::keyClicks(edit, keys);
}

// Bundles one dialog's buttons and callbacks, so a single data-driven test can drive four dialogs
// the same way.
struct Dialog {
    QPushButton* read;
    QPushButton* save;
    std::function<void()> clear;  // puts other values into the controls
    std::function<QString()> shown; // the controls as text
    std::function<void()> edit;   // the user's change
};

// Any name other than the first three gives the output cut dialog.
Dialog DialogNamed(const QString& name)
{
    if (name == "main options")
        return {Form2->Button1, Form2->Button2,
                [] {
                    // Emptying the delay means the wait after a read can only pass once the reply
                    // has filled it.
                    Form2->Edit2->clear();
                    Form2->RadioButton1->setChecked(true);
                    Form2->RadioButton7->setChecked(true);
                    Form2->CheckBox3->setChecked(false);
                },
                [] { return QString::fromLatin1(WriteMainOptions(Form2->Options())); },
                [] {
                    // Applied to "i500,1,1,2,1,0,0,0~", this gives "i250,3,1,2,1,0,0,1~": the
                    // delay becomes 250, RadioButton3 sets the first mode to 3 and CheckBox3 sets
                    // the last flag.
                    Retype(Form2->Edit2, "250");
                    QTest::mouseClick(Form2->RadioButton3, Qt::LeftButton);
                    Form2->CheckBox3->setChecked(true);
                }};
    if (name == "input signal")
        return {Form8->Button1, Form8->Button2,
                [] {
                    Form8->Edit1->clear();
                    // RadioButton1 shows as "+", so the "-" expected after the read proves the
                    // reply reached the radio buttons.
                    Form8->RadioButton1->setChecked(true);
                },
                [] { return Form8->Edit1->text() + "," + Form8->Edit2->text() + "," + (Form8->RadioButton1->isChecked() ? "+" : "-"); },
                [] { Retype(Form8->Edit2, "4"); }};
    if (name == "engine rotation")
        return {Form12->Button1, Form12->Button2, [] { Form12->Edit1->clear(); },
                [] { return Form12->Edit1->text() + "," + Form12->Edit2->text() + "," + Form12->Edit3->text(); },
                [] { Retype(Form12->Edit1, "8"); }};
    // The box is set to "1" rather than emptied. Its readout label is compared too, so 200 points
    // show "200 ~3.8 v." (200 × 19 = 3800 thousandths).
    return {Form13->Button1, Form13->Button2, [] { Form13->Edit1->setText("1"); },
            [] { return Form13->Edit1->text() + " " + Form13->Label8->text(); },
            [] { Retype(Form13->Edit1, "300"); }};
}
} // namespace

class ParamsSimTest : public QObject {
    Q_OBJECT

    SimProcess sim;
    ServiceCodeSettings settings;

    // Waits up to MustHappenWithin for the simulator's log to hold this exact command. It returns
    // false on timeout, so callers can print the whole log.
    bool Logged(const QString& command)
    {
        return QTest::qWaitFor([&] { return sim.Commands().contains(command); }, MustHappenWithin);
    }

private slots:
    void initTestCase()
    {
        // The "--live-out 200" start is what the output cut test's 3921 mV reading rests on.
        QVERIFY(sim.Start({"--live-out", "200"}));
        StopMainTimers();
        QVERIFY(OpenMainPort(sim.Port()));
        // The service test types "Kv7q" and expects its command to go out, so these settings must
        // accept that code.
        QVERIFY(settings.Install());
    }
    void cleanupTestCase()
    {
        Form1->CommPortDriver1->ClosePort();
        settings.Restore();
        sim.Stop();
    }
    void init()
    {
        StopMainTimers();
        // Clearing the recorded dialogs makes each test's Errors() hold only its own.
        TestDialogs().Clear();
    }
    void cleanup() { StopMainTimers(); }

    void readEditSaveReadBack_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("read");   // the controls after the first read
        QTest::addColumn<QString>("command"); // what "Save" sends after the user's change
        QTest::addColumn<QString>("readBack");
        QTest::newRow("main options") << "main options" << "i500,1,1,2,1,0,0,0~" << "i250,3,1,2,1,0,0,1~"
                                      << "i250,3,1,2,1,0,0,1~";
        QTest::newRow("input signal") << "input signal" << "3,0,-" << "u3,4,2~" << "3,4,-";
        QTest::newRow("engine rotation") << "engine rotation" << "5,20,1" << "t8,20,1~" << "8,20,1";
        // Typing 300 is saved as 255 (clamped), and the read back shows 255 × 19 = 4845
        // thousandths, "~4.845 v.".
        QTest::newRow("output cut") << "output cut" << "200 ~3.8 v." << "w255~" << "255 ~4.845 v.";
    }
    void readEditSaveReadBack()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, read);
        QFETCH(QString, command);
        QFETCH(QString, readBack);
        const Dialog d = DialogNamed(dialog);
        d.clear();
        QTest::mouseClick(d.read, Qt::LeftButton);
        // Re-evaluates shown() while processing events until it matches or MustHappenWithin runs
        // out.
        QTRY_COMPARE_WITH_TIMEOUT(d.shown(), read, MustHappenWithin);
        d.edit();
        QTest::mouseClick(d.save, Qt::LeftButton);
        // On failure the message lists every command the simulator received.
        QVERIFY2(Logged(command), qPrintable(sim.Commands().join(' ')));
        StopMainTimers();
        // Clearing again means the read back shows what the device stored, not edits left in the
        // controls.
        d.clear();
        QTest::mouseClick(d.read, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(d.shown(), readBack, MustHappenWithin);
        QCOMPARE(TestDialogs().Errors(), QStringList());
    }

    // The output cut's limit is a level of the OUT signal in points (0..255
    // over 0..5 V): with the cut on, the device holds its OUT signal there.
    void outputCutHoldsTheOutSignalAtItsLevel()
    {
        Form2->CheckBox1->setChecked(true);
        Form2->CheckBox2->setChecked(false);
        Form2->CheckBox3->setChecked(false);
        // The expected command comes from the dialog's own Options(), so the wait matches whatever
        // Save sends for these check boxes.
        const QString options = QString::fromLatin1(WriteMainOptions(Form2->Options()));
        QTest::mouseClick(Form2->Button2, Qt::LeftButton);
        QVERIFY2(Logged(options), qPrintable(sim.Commands().join(' ')));
        // A PWM of 200 gives 3921 mV; levels of 10 and 255 points are 196 and 5000 mV.
        for (const auto& [level, millivolts] : {std::pair{"10", "196"}, std::pair{"255", "3921"}}) {
            StopMainTimers();
            Form13->Edit1->setText(level);
            QTest::mouseClick(Form13->Button2, Qt::LeftButton);
            QVERIFY(Logged(QStringLiteral("w%1~").arg(level)));
            // With the main timers stopped, the live request is sent by hand before Label25 is
            // checked.
            Form1->Send("a~");
            QTRY_COMPARE_WITH_TIMEOUT(Form1->Label25->text(), OutVoltageText(millivolts), MustHappenWithin);
        }
        StopMainTimers();
        QCOMPARE(TestDialogs().Errors(), QStringList());
    }

    void serviceCommandReachesTheDevice()
    {
        // Both value boxes are emptied, yet the command must still carry 121 and 70, with no
        // closing '~'.
        Form14->Edit2->clear();
        Form14->Edit3->clear();
        QTest::keyClicks(Form14->Edit1, "Kv7q");
        QTest::mouseClick(Form14->Button2, Qt::LeftButton);
        QVERIFY2(Logged("!121,70"), qPrintable(sim.Commands().join(' ')));
    }
};

KOVA_TEST(ParamsSimTest)
#include "test_params_sim.moc"
