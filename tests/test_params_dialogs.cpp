// The main options, input signal, engine rotation, output cut and service
// dialogs on their real widgets: replies through the main window's
// dispatcher, commands as the far end of the port receives them.
#include "app/Unit1.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit10.h"
#include "params/Unit11.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "params/Unit9.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/ServiceCodeSettings.h"
#include "support/TestMain.h"
#include "toolkit/Clock.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QFocusEvent>
#include <QRegularExpression>
#include <QTest>
#include <memory>

namespace {
// Types into an edit box key by key; "\b" is Backspace, "\r" Enter.
void Type(QLineEdit* edit, const QString& keys)
{
    // Each character is one key click, so the filters see typed keys rather than set text. "\b"
    // and "\r" become real Backspace and Return keys.
    for (QChar c : keys) {
        if (c == '\b')
            QTest::keyClick(edit, Qt::Key_Backspace);
        else if (c == '\r')
            QTest::keyClick(edit, Qt::Key_Return);
        else
            QTest::keyClicks(edit, QString(c));
    }
}

// The windows as they are created.
void ResetDialogs()
{
    // These start values are the ones the "before any reply" rows expect a save to send:
    // "i,1,1,1,1,0,0,0~", "u0,0,1~", "t6,84,2~" and "w0~".
    Form2->Edit2->clear();
    for (const auto& group : {Form2->Pin3Group(), Form2->Pin5Group(), Form2->Pin7Group(), Form2->Pin9Group()})
        group.first()->setChecked(true);
    for (QCheckBox* box : {Form2->CheckBox1, Form2->CheckBox2, Form2->CheckBox3})
        box->setChecked(false);
    Form8->Edit1->setText("0");
    Form8->Edit2->setText("0");
    Form8->RadioButton1->setChecked(true);
    Form12->Edit1->setText("6");
    Form12->Edit2->setText("84");
    Form12->Edit3->setText("2");
    Form13->Edit1->setText("0");
    Form13->Label8->setText("0.0");
    for (QLineEdit* edit : {Form14->Edit1, Form14->Edit2, Form14->Edit3})
        edit->clear();
    for (QWidget* w : QList<QWidget*>{Form2, Form8, Form12, Form13, Form14})
        w->hide();
}

// The boxes with a key filter, by name.
QLineEdit* FilteredBox(const QString& name)
{
    // Maps a row name to one of the four boxes with a key filter. Any name not listed here gives
    // the air temperature box.
    if (name == "output cut")
        return Form13->Edit1;
    if (name == "MAP table")
        return Form9->Edit3;
    if (name == "MAP setting")
        return Form9->Edit21;
    return Form11->Edit2; // air temperature
}

// What reaches a box: a key with its modifiers, a key that types a given
// text, or an input method's commit.
void Deliver(QLineEdit* box, const QString& action)
{
    // "ctrl+" followed by a letter clicks that letter with Control held. "commit " sends an input
    // method commit of the rest. "key " sends a press and a release with Qt::Key_unknown and the
    // given text, so the filter can only go by the text.
    static const QHash<QString, Qt::Key> letters{{"A", Qt::Key_A}, {"C", Qt::Key_C}, {"V", Qt::Key_V},
                                                 {"X", Qt::Key_X}, {"Z", Qt::Key_Z}};
    if (action.startsWith("ctrl+")) {
        QTest::keyClick(box, letters.value(action.mid(5)), Qt::ControlModifier);
    } else if (action == "shift+insert") {
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    } else if (action.startsWith("commit ")) {
        QInputMethodEvent commit;
        commit.setCommitString(action.mid(7));
        QApplication::sendEvent(box, &commit);
    } else if (action.startsWith("key ")) {
        // A key whose text the platform reports, as a keyboard layout types it.
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent key(type, Qt::Key_unknown, Qt::NoModifier, action.mid(4));
            QApplication::sendEvent(box, &key);
        }
    }
}

// "main", "input" and "engine" each name their dialog's save button. Any other name, "cut" in the
// rows, gives the output cut dialog's button.
QPushButton* SaveButton(const QString& dialog)
{
    if (dialog == "main")
        return Form2->Button2;
    if (dialog == "input")
        return Form8->Button2;
    if (dialog == "engine")
        return Form12->Button2;
    return Form13->Button2;
}
} // namespace

class ParamsDialogsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PtyPeer> peer;
    // Installed once in initTestCase and restored in cleanupTestCase, so it holds for every case
    // in this class.
    ServiceCodeSettings settings;

    // What the device has received since the last look: everything the
    // port sent up to now, and nothing else.
    QByteArray Received() { return SentSoFar(*peer); }

private slots:
    // One peer and one open port serve every case. Each init drains whatever was sent before,
    // rather than reopening the port.
    void initTestCase()
    {
        peer = std::make_unique<PtyPeer>();
        QVERIFY(peer->IsValid());
        QVERIFY(OpenMainPort(peer->Port()));
        QVERIFY(settings.Install());
    }
    void cleanupTestCase()
    {
        Form1->CommPortDriver1->ClosePort();
        settings.Restore();
        ResetDialogs();
    }
    // The main poll is stopped at 2000 ms so it never writes into a case. Clearing ReplyBuffer
    // keeps an unfinished reply from joining the next case's replies. The call to Received()
    // throws away bytes sent earlier.
    void init()
    {
        StopMainTimers();
        Form1->Timer1->setInterval(2000);
        Form1->ReplyBuffer.clear();
        ResetDialogs();
        Received();
        TestDialogs().Clear();
    }

    void windows_data()
    {
        QTest::addColumn<QWidget*>("window");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("client");
        QTest::newRow("main options") << static_cast<QWidget*>(Form2) << "KOVA main options" << QSize(276, 554);
        QTest::newRow("input signal") << static_cast<QWidget*>(Form8) << "Input signal (IN)" << QSize(265, 232);
        QTest::newRow("engine rotation") << static_cast<QWidget*>(Form12) << "Engine rotation" << QSize(257, 189);
        QTest::newRow("output cut") << static_cast<QWidget*>(Form13) << "OUT signal cut options" << QSize(248, 204);
        QTest::newRow("service") << static_cast<QWidget*>(Form14) << "..." << QSize(138, 112);
    }
    // Every window has its caption and client size, no maximise button, and is hidden at start.
    // Its SpeedButton1, if it has one, is disabled.
    void windows()
    {
        QFETCH(QWidget*, window);
        QFETCH(QString, caption);
        QFETCH(QSize, client);
        QCOMPARE(window->windowTitle(), caption);
        QCOMPARE(QSize(ClientWidth(window), ClientHeight(window)), client);
        QVERIFY(!(window->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(window->isHidden());
        if (auto* picture = window->findChild<QToolButton*>("SpeedButton1"))
            QVERIFY(!picture->isEnabled());
    }

    // Every parameter dialog's bottom row: pictures on "Read" and "Save" and
    // the disabled picture button between them.
    void everyDialogHasItsButtonPictures()
    {
        // The throttle dialog's read button is named button3, while every other dialog uses
        // Button1.
        const QList<std::tuple<QAbstractButton*, QAbstractButton*, QAbstractButton*>> rows{
            {Form2->Button1, Form2->SpeedButton1, Form2->Button2},   {Form8->Button1, Form8->SpeedButton1, Form8->Button2},
            {Form9->Button1, Form9->SpeedButton1, Form9->Button2},   {Form10->button3, Form10->SpeedButton1, Form10->Button2},
            {Form11->Button1, Form11->SpeedButton1, Form11->Button2}, {Form12->Button1, Form12->SpeedButton1, Form12->Button2},
            {Form13->Button1, Form13->SpeedButton1, Form13->Button2}};
        // The window title of the read button serves as the failure message, so a failing row
        // names its dialog.
        for (const auto& [read, picture, save] : rows) {
            const QString dialog = read->window()->windowTitle();
            QVERIFY2(!read->icon().isNull() && !save->icon().isNull(), qPrintable(dialog));
            QVERIFY2(!picture->icon().isNull() && !picture->isEnabled(), qPrintable(dialog));
        }
    }

    void mainOptionsStartState()
    {
        QCOMPARE(Form2->Edit2->text(), QString());
        QVERIFY(Form2->RadioButton1->isChecked() && Form2->RadioButton6->isChecked());
        QVERIFY(Form2->RadioButton7->isChecked() && Form2->RadioButton9->isChecked());
        QCOMPARE(Form2->GroupBox3->title(), QStringLiteral("  PIN7 (OUT) Mode  "));
        QCOMPARE(Form2->RadioButton5->text(), QStringLiteral("Output pwm signal (OUT2)"));
        QCOMPARE(Form2->Button1->text(), QStringLiteral("Read Options"));
        QCOMPARE(Form2->Button2->text(), QStringLiteral("Save Options"));
        QVERIFY(Form2->Button1->x() < Form2->SpeedButton1->x() && Form2->SpeedButton1->x() < Form2->Button2->x());
    }

    void readButtons_data()
    {
        QTest::addColumn<QPushButton*>("button");
        QTest::addColumn<QByteArray>("command");
        QTest::newRow("main options") << Form2->Button1 << QByteArray("g~");
        QTest::newRow("input signal") << Form8->Button1 << QByteArray("d~");
        QTest::newRow("engine rotation") << Form12->Button1 << QByteArray("n~");
        QTest::newRow("output cut") << Form13->Button1 << QByteArray("b~");
    }
    // A read click sends its one-letter command and "~", and nothing else. Unlike a save, it
    // starts no pause of the main poll.
    void readButtons()
    {
        QFETCH(QPushButton*, button);
        QFETCH(QByteArray, command);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(Received(), command);
        QVERIFY(!Form1->second_disable->isEnabled());
    }

    // Replies (several in one chunk when the first sets a known state), then
    // "Save": the command the device gets and the error box.
    void replyThenSave_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<QByteArray>("saved");
        QTest::addColumn<QStringList>("errors");
        const QStringList none;
        // "set" first puts every field of the main options in a known state. A later field with a
        // value no button has then visibly keeps the earlier button: pin 5 of 0 or 4 stays at
        // set's 3.
        const QByteArray set = "g500,2,3,2,2,1,1,1~";
        QTest::newRow("main options before any reply") << "main" << QByteArray() << QByteArray("i,1,1,1,1,0,0,0~") << none;
        QTest::newRow("main options reply") << "main" << QByteArray("g200,3,2,2,1,1,1,0~") << QByteArray("i200,3,2,2,1,1,1,0~") << none;
        QTest::newRow("pin 5 of 0 keeps its button") << "main" << set + "g200,3,0,2,1,1,1,0~" << QByteArray("i200,3,3,2,1,1,1,0~") << none;
        QTest::newRow("pin 5 of 4 keeps its button") << "main" << set + "g200,1,4,1,1,1,1,0~" << QByteArray("i200,1,3,1,1,1,1,0~") << none;
        // Both 3s have no button here. So pin 7 and pin 9 keep set's 2, and the save sends 2,2.
        QTest::newRow("pin 7 of 3 keeps its button") << "main" << set + "g200,1,1,3,3,1,1,0~" << QByteArray("i200,1,1,2,2,1,1,0~") << none;
        QTest::newRow("switch of 2 clears its box") << "main" << set + "g200,1,1,1,1,2,1,1~" << QByteArray("i200,1,1,1,1,0,1,1~") << none;
        QTest::newRow("delay as received") << "main" << QByteArray("g12a,1,1,1,1,0,0,0~") << QByteArray("i12a,1,1,1,1,0,0,0~") << none;
        // Parsing stops at the bad field. The delay and pins 3 and 5 take the new values, while
        // pin 7, pin 9 and the three switches keep set's 2,2,1,1,1.
        QTest::newRow("field 3 not a number") << "main" << set + "g300,1,2,x,1,0,0,0~" << QByteArray("i300,1,2,2,2,1,1,1~")
                                              << QStringList{"'x' is not a valid integer value."};
        QTest::newRow("five fields") << "main" << set + "g300,1,1,1,1~" << QByteArray("i300,1,1,1,1,1,1,1~")
                                     << QStringList{"List index out of bounds (5)"};
        QTest::newRow("nine fields") << "main" << set + "g300,1,1,1,1,0,0,0,1~" << QByteArray("i300,1,1,1,1,0,0,0~") << none;

        QTest::newRow("input signal before any reply") << "input" << QByteArray() << QByteArray("u0,0,1~") << none;
        // Direction 1 is sent back as 1, while 0 and 2 are both taken as decrement and sent as 2.
        // In the "not a number" row the earlier reply's 2 remains.
        QTest::newRow("increment") << "input" << QByteArray("d2,9,2~d5,12,1~") << QByteArray("u5,12,1~") << none;
        QTest::newRow("0 is decrement") << "input" << QByteArray("d5,12,0~") << QByteArray("u5,12,2~") << none;
        QTest::newRow("2 is decrement") << "input" << QByteArray("d5,12,2~") << QByteArray("u5,12,2~") << none;
        QTest::newRow("direction not a number") << "input" << QByteArray("d2,9,2~d5,12,x~") << QByteArray("u5,12,2~")
                                                << QStringList{"'x' is not a valid integer value."};
        // A single field fills only the first box. The second keeps its start "0", the direction
        // keeps 1, and reaching for index 1 raises the error.
        QTest::newRow("one field") << "input" << QByteArray("d7~") << QByteArray("u7,0,1~") << QStringList{"List index out of bounds (1)"};
        QTest::newRow("four fields") << "input" << QByteArray("d3,0,2,9~") << QByteArray("u3,0,2~") << none;

        QTest::newRow("engine rotation before any reply") << "engine" << QByteArray() << QByteArray("t6,84,2~") << none;
        QTest::newRow("any text is taken") << "engine" << QByteArray("n4,abc,2~") << QByteArray("t4,abc,2~") << none;
        // The third field is missing, so that box keeps its start "2" and the save still sends
        // three fields.
        QTest::newRow("two fields") << "engine" << QByteArray("n4,85~") << QByteArray("t4,85,2~") << QStringList{"List index out of bounds (2)"};

        QTest::newRow("output cut before any reply") << "cut" << QByteArray() << QByteArray("w0~") << none;
        QTest::newRow("output cut") << "cut" << QByteArray("b200~") << QByteArray("w200~") << none;
        // The output cut value is normalised and clamped to 0..255 on arrival, so 007 is sent as 7
        // and 999 as 255. A reply with no field leaves the earlier 50 in place.
        QTest::newRow("normalised on arrival") << "cut" << QByteArray("b007~") << QByteArray("w7~") << none;
        QTest::newRow("clamped on arrival") << "cut" << QByteArray("b999~") << QByteArray("w255~") << none;
        QTest::newRow("no field") << "cut" << QByteArray("b50~b~") << QByteArray("w50~") << QStringList{"List index out of bounds (0)"};
        QTest::newRow("not a number stays and is sent") << "cut" << QByteArray("babc~") << QByteArray("wabc~")
                                                        << QStringList{"'abc' is not a valid integer value."};
    }
    void replyThenSave()
    {
        QFETCH(QString, dialog);
        QFETCH(QByteArray, replies);
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, errors);
        // With a zero interval, the check can see whether a save stops the running poll, while no
        // poll command mixes into what the peer receives.
        Form1->Timer1->setInterval(0); // running, but never ticking into the port
        Form1->Timer1->setEnabled(true);
        Receive(replies);
        QCOMPARE(TestDialogs().Errors(), errors);
        const HeldTimers pause{Form1->second_disable}; // the poll's pause may not end before it is checked
        // Received must equal the save command exactly, so the save sends nothing after it. The
        // dialogs stay hidden throughout.
        QTest::mouseClick(SaveButton(dialog), Qt::LeftButton);
        QCOMPARE(Received(), saved); // and nothing after it
        // The live-data poll pauses for a second around every save.
        QVERIFY(!Form1->Timer1->isEnabled());
        QVERIFY(Form1->second_disable->isEnabled());
        QVERIFY(Form2->isHidden() && Form8->isHidden() && Form12->isHidden() && Form13->isHidden());
    }

    // A main options reply refreshes LastReplyTime even when it fails at its first field. The
    // replies for input, engine and cut, received after the clock moves on, leave it untouched.
    void mainOptionsReplyIsASignOfLife()
    {
        Clock::Advance(5000);
        const qint64 before = Clock::Now();
        Receive("g~"); // fails at its first field, after the refresh
        const qint64 refreshed = Form1->LastReplyTime;
        QVERIFY(refreshed >= before && refreshed <= Clock::Now());
        QCOMPARE(TestDialogs().Errors(), QStringList{"List index out of bounds (0)"});
        Clock::Advance(5000);
        Receive("d1,2,1~n1,2,3~b5~");
        QCOMPARE(Form1->LastReplyTime, refreshed); // no other parameter reply is a sign of life
    }

    // Saving a delay of 250 sends it in the "i" command but leaves the main poll's UpdateInterval
    // as it was.
    void savingTheDelayKeepsThePollPeriod()
    {
        const int period = Form1->UpdateInterval;
        Type(Form2->Edit2, "250");
        Form2->Button2Click();
        QCOMPARE(Received(), QByteArray("i250,1,1,1,1,0,0,0~"));
        QCOMPARE(Form1->UpdateInterval, period);
    }

    // The input signal boxes have no rule. Backspace after the "0" leaves Edit2 empty, and the
    // empty text is sent as an empty field. The direction follows the button clicked last, here 1.
    void inputSignalBoxesTakeAnyText()
    {
        Form8->Edit1->selectAll();
        Type(Form8->Edit1, "3");
        Form8->Edit2->end(false);
        Type(Form8->Edit2, "\b");
        QTest::mouseClick(Form8->RadioButton2, Qt::LeftButton);
        QVERIFY(!Form8->RadioButton1->isChecked());
        QTest::mouseClick(Form8->RadioButton1, Qt::LeftButton);
        Form8->Button2Click();
        QCOMPARE(Received(), QByteArray("u3,,1~"));
    }

    // Output cut box: what the user types and what the box and readout end with.
    void outCutTyping_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("readout");
        // Typing starts after the "0" already in the box, so "300" makes "0300", which is clamped
        // to 255. The readout is the value times 0.019 V: 255 gives 4.845, 7 gives 0.133, 12 gives
        // 0.228 and 10 gives 0.19. Zero reads "~0 v.".
        QTest::newRow("over the top") << "300" << "255" << "~4.845 v.";
        QTest::newRow("leading zero goes") << "7" << "7" << "~0.133 v.";
        QTest::newRow("letters and signs are dropped") << "1a-2 .\r" << "12" << "~0.228 v.";
        QTest::newRow("last digit deleted") << "5\b" << "0" << "~0 v.";
        QTest::newRow("ten") << "10" << "10" << "~0.19 v.";
    }
    void outCutTyping()
    {
        QFETCH(QString, keys);
        QFETCH(QString, box);
        QFETCH(QString, readout);
        Form13->Edit1->end(false);
        Type(Form13->Edit1, keys);
        QCOMPARE(Form13->Edit1->text(), box);
        QCOMPARE(Form13->Label8->text(), readout);
        QVERIFY(TestDialogs().shown.isEmpty());
    }

    // The filtered boxes take only the characters their rules list: control
    // characters (Ctrl with a letter), keys beyond Latin-1 and input-method
    // text are filtered like typed keys; pasting with Shift+Insert stays.
    void keyFilters_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        // Ctrl with a letter neither pastes, selects, cuts, copies nor undoes, and characters
        // beyond Latin-1 and Escape are dropped. Committed text is filtered character by
        // character, so "3a" leaves only the 3. Shift+Insert still pastes "-7", giving "12-7".
        for (const QString box : {"output cut", "MAP table", "MAP setting", "air temperature"}) {
            QTest::addRow("%s: ctrl+V", qPrintable(box)) << box << "ctrl+V" << "12";
            QTest::addRow("%s: ctrl+A", qPrintable(box)) << box << "ctrl+A" << "12";
            QTest::addRow("%s: ctrl+X", qPrintable(box)) << box << "ctrl+X" << "12";
            QTest::addRow("%s: ctrl+Z", qPrintable(box)) << box << "ctrl+Z" << "123";
            QTest::addRow("%s: ctrl+C", qPrintable(box)) << box << "ctrl+C" << "12";
            QTest::addRow("%s: euro sign", qPrintable(box)) << box << "key \u20ac" << "12";
            QTest::addRow("%s: ideograph", qPrintable(box)) << box << "key \u4e00" << "12";
            QTest::addRow("%s: escape", qPrintable(box)) << box << "key \x1b" << "12";
            QTest::addRow("%s: letter committed", qPrintable(box)) << box << "commit a" << "12";
            QTest::addRow("%s: digit and letter committed", qPrintable(box)) << box << "commit 3a" << "123";
            QTest::addRow("%s: digit key", qPrintable(box)) << box << "key 4" << "124";
            QTest::addRow("%s: shift+insert pastes", qPrintable(box)) << box << "shift+insert" << "12-7";
        }
        // Only the air temperature box lets a minus through in a commit.
        QTest::newRow("air temperature: minus committed") << "air temperature" << "commit -" << "12-";
    }
    void keyFilters()
    {
        QFETCH(QString, box);
        QFETCH(QString, action);
        QFETCH(QString, text);
        QLineEdit* edit = FilteredBox(box);
        edit->setText("12");
        edit->end(false);
        QApplication::clipboard()->setText("-7");
        edit->setFocus();
        if (action == "ctrl+X" || action == "ctrl+C")
            edit->selectAll();
        if (action == "ctrl+Z")
            QTest::keyClicks(edit, "3"); // an undo would take it back
        Deliver(edit, action);
        if (action == "ctrl+A")
            QTest::keyClicks(edit, "5"); // would replace the selected text
        // If Ctrl+A had selected the text, the typed 5 would replace it. An unchanged "12" with
        // "5" appended shows that nothing was selected.
        QCOMPARE(edit->text(), action == "ctrl+A" ? text + "5" : text);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("-7"));
        // For the three boxes other than air temperature, the pasted "12-7" raises one error box,
        // and every other action raises none. Air temperature errors are not checked here.
        if (box != "air temperature" && action == "shift+insert")
            QCOMPARE(TestDialogs().Errors(), QStringList{"'12-7' is not a valid integer value."});
        else if (box != "air temperature")
            QCOMPARE(TestDialogs().Errors(), QStringList());
        // The two timers are stopped and all four boxes set back to "0", so the next row starts
        // from the same state.
        Form9->Timer1->setEnabled(false);
        Form11->Timer1->setEnabled(false);
        for (QLineEdit* e : {Form13->Edit1, Form9->Edit3, Form9->Edit21, Form11->Edit2})
            e->setText("0");
    }

    // Tab is no character for the filters: it still moves the focus on.
    void tabMovesOnFromAFilteredBox()
    {
        // The window must really be active and Edit1 must really hold the focus. Otherwise the Tab
        // could not show that focus moves on.
        Form13->show();
        Form13->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Form13, MustHappenWithin));
        Form13->Edit1->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Form13->Edit1, MustHappenWithin);
        QTest::keyClick(Form13->Edit1, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != Form13->Edit1);
        Form13->hide();
    }

    // A text with a character beyond Latin-1 cannot go out as the box holds
    // it: the save sends nothing and says which text.
    void textBeyondLatin1IsNotSent_data()
    {
        QTest::addColumn<QLineEdit*>("box");
        QTest::addColumn<QPushButton*>("save");
        QTest::newRow("main options") << Form2->Edit2 << Form2->Button2;
        QTest::newRow("input signal") << Form8->Edit2 << Form8->Button2;
        QTest::newRow("engine rotation") << Form12->Edit3 << Form12->Button2;
        QTest::newRow("output cut") << Form13->Edit1 << Form13->Button2;
        QTest::newRow("MAP table") << Form9->Edit17 << Form9->Button2;
        QTest::newRow("MAP setting") << Form9->Edit20 << Form9->Button2;
        QTest::newRow("throttle") << Form10->Edit2 << Form10->Button2;
        QTest::newRow("air temperature") << Form11->Edit2 << Form11->Button2;
        QTest::newRow("service") << Form14->Edit3 << Form14->Button2;
    }
    void textBeyondLatin1IsNotSent()
    {
        QFETCH(QLineEdit*, box);
        QFETCH(QPushButton*, save);
        // Every table box of the MAP and air temperature dialogs is set to "1" first. That way,
        // only the box under test holds a text that cannot be sent.
        for (QLineEdit* row : Form9->TableBoxes() + Form11->TableBoxes())
            row->setText("1");
        const QString text = QStringLiteral("5\u20ac");
        box->setText(text); // as pasted
        const bool service = save == Form14->Button2;
        // The service dialog needs its code before it sends anything. The code box is still
        // emptied after the refused save.
        if (service)
            Form14->Edit1->setText("Kv7q");
        TestDialogs().Clear();
        QTest::mouseClick(save, Qt::LeftButton);
        // Both timers are stopped right after the click, so no poll reaches the peer before
        // Received() is checked.
        Form9->Timer1->setEnabled(false);
        Form10->Timer1->setEnabled(false);
        QCOMPARE(Received(), QByteArray());
        QCOMPARE(TestDialogs().Errors(), QStringList{"'5\u20ac' cannot be sent to KOVA."});
        QCOMPARE(box->text(), text);
        if (service)
            QCOMPARE(Form14->Edit1->text(), QString()); // the code goes in every case
        box->setText("0");
    }

    void outCutReplies_data()
    {
        QTest::addColumn<QByteArray>("replies");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("readout");
        QTest::addColumn<int>("errors");
        QTest::newRow("leading zeros") << QByteArray("b007~") << "7" << "~0.133 v." << 0;
        QTest::newRow("100") << QByteArray("b100~") << "100" << "~1.9 v." << 0;
        // The box already shows "0", so the reply changes nothing and no rule runs. The readout
        // keeps its start text "0.0".
        QTest::newRow("the text already shown runs no rule") << QByteArray("b0~") << "0" << "0.0" << 0;
        QTest::newRow("two in one chunk, the last one last") << QByteArray("b100~b120~") << "120" << "~2.28 v." << 0;
        QTest::newRow("no field changes nothing") << QByteArray("b100~b~") << "100" << "~1.9 v." << 1;
        // The box takes "1x" and raises one error. The readout keeps the value from the last good
        // reply, 100 giving ~1.9 V.
        QTest::newRow("not a number keeps the readout") << QByteArray("b100~b1x~") << "1x" << "~1.9 v." << 1;
        // The failing rule is the box's own handler: the dispatcher goes on.
        QTest::newRow("a failing rule ends no reply") << QByteArray("b1x~b50~") << "50" << "~0.95 v." << 1;
    }
    void outCutReplies()
    {
        QFETCH(QByteArray, replies);
        QFETCH(QString, box);
        QFETCH(QString, readout);
        QFETCH(int, errors);
        Receive(replies);
        QCOMPARE(Form13->Edit1->text(), box);
        QCOMPARE(Form13->Label8->text(), readout);
        QCOMPARE(TestDialogs().Errors().size(), errors);
    }

    void outCutEmptyOnExitBecomesZero()
    {
        Receive("b100~");
        {
            // Blocking signals empties the box without running its rule. Only the focus-out below
            // turns the empty text into "0", with the readout "~0 v.".
            const QSignalBlocker blocker(Form13->Edit1);
            Form13->Edit1->clear();
        }
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(Form13->Edit1, &out);
        QCOMPARE(Form13->Edit1->text(), QStringLiteral("0"));
        QCOMPARE(Form13->Label8->text(), QStringLiteral("~0 v."));
    }

    void serviceDialogOpensWhereItsLayoutPutsIt()
    {
        // Opening the service dialog sends nothing, and it appears at a fixed position. The code
        // box echoes each key as "*".
        Form1->N1Click();
        QVERIFY(Form14->isVisible());
        QCOMPARE(Form14->pos(), QPoint(741, 430));
        QCOMPARE(Received(), QByteArray());
        Type(Form14->Edit1, "ab");
        QCOMPARE(Form14->Edit1->displayText(), QStringLiteral("**"));
    }

    // Keys typed into the code box, values typed into the value boxes after
    // them, then "Save": the value boxes before "Save" and what is sent.
    void serviceDialog_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("first");  // typed into Edit2 after the code, appended
        QTest::addColumn<QString>("second"); // typed into Edit3 after the code, appended
        QTest::addColumn<QString>("values");
        QTest::addColumn<QByteArray>("sent");
        // Edit2 and Edit3 start at "9" and "8". Only the exact, case-sensitive key sequence fills
        // in 121 and 70. A key after the shorter code also fills them but sends nothing.
        QTest::newRow("longer code fills the defaults") << "Kv7q" << "" << "" << "121,70" << QByteArray("!121,70");
        QTest::newRow("typed values are sent") << "Kv7q" << "5" << "6" << "1215,706" << QByteArray("!1215,706");
        QTest::newRow("shorter code alone") << "Kv7" << "" << "" << "9,8" << QByteArray();
        QTest::newRow("shorter code then Backspace") << "Kv7\b" << "" << "" << "121,70" << QByteArray();
        QTest::newRow("shorter code then Enter") << "Kv7\r" << "" << "" << "121,70" << QByteArray();
        QTest::newRow("other case") << "kv7Q" << "" << "" << "9,8" << QByteArray();
        QTest::newRow("blank after") << "Kv7q " << "" << "" << "121,70" << QByteArray();
        QTest::newRow("blank before") << " Kv7q" << "" << "" << "9,8" << QByteArray();
        // Backspace takes back the wrong key, so the box ends with the exact code and the command
        // is sent.
        QTest::newRow("corrected by Backspace") << "Kv7x\bq" << "" << "" << "121,70" << QByteArray("!121,70");
    }
    void serviceDialog()
    {
        QFETCH(QString, keys);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, values);
        QFETCH(QByteArray, sent);
        Form14->Edit2->setText("9");
        Form14->Edit3->setText("8");
        Type(Form14->Edit1, keys);
        Type(Form14->Edit2, first);
        Type(Form14->Edit3, second);
        QCOMPARE(Form14->Edit2->text() + "," + Form14->Edit3->text(), values);
        QTest::mouseClick(Form14->Button2, Qt::LeftButton);
        // A sent command is "!" followed by the two values, with no "~". The code box is emptied
        // afterwards while the values stay, and no pause of the main poll starts.
        QCOMPARE(Received(), sent);
        QCOMPARE(Form14->Edit1->text(), QString());
        QCOMPARE(Form14->Edit2->text() + "," + Form14->Edit3->text(), values);
        QVERIFY(!Form1->second_disable->isEnabled()); // sends without pausing the poll
        QVERIFY(TestDialogs().shown.isEmpty());
        // Each command needs the code again.
        Form14->Button2Click();
        QCOMPARE(Received(), QByteArray());
    }

    void servicePastedCodeFillsNothing()
    {
        // A code set as text, as if pasted, fills in no values. The save then sends two empty
        // fields, "!,", and still empties the code box.
        Form14->Edit1->setText("Kv7q");
        Form14->Button2Click();
        QCOMPARE(Received(), QByteArray("!,"));
        QCOMPARE(Form14->Edit1->text(), QString());
    }

    void shippedSettingsHoldNoCodeInTheClear()
    {
        QFile ini(QStringLiteral(KOVA_SOURCE_DIR "/resources/kova-writer.ini"));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QString text = QString::fromLatin1(ini.readAll());
        // For each key, only the form is checked: 32 lower-case hex digits, a colon, then 64
        // lower-case hex digits.
        const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}:[0-9a-f]{64}$"));
        for (const QString key : {"ServiceCodeShort", "ServiceCodeLong"}) {
            const QRegularExpressionMatch line =
                QRegularExpression("^" + key + "=(.*)$", QRegularExpression::MultilineOption).match(text);
            QVERIFY2(line.hasMatch(), qPrintable(key));
            QVERIFY2(form.match(line.captured(1)).hasMatch(), qPrintable(line.captured(1)));
        }
    }
};

KOVA_TEST(ParamsDialogsTest)
#include "test_params_dialogs.moc"
