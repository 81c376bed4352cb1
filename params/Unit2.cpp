/*
 * Runs the main options dialog: an update delay box, four radio groups for the modes of pins 3, 5,
 * 7 and 9, and three switches. Options gathers the controls into a MainOptions, WriteMainOptions
 * turns it into the "i" command that "Save Options" sends, and "Read Options" sends "g~".
 * MainOptionsReply applies the device's answer to the same controls in the same field order, with
 * each radio group numbered from 1 top to bottom through CheckedNumber and CheckNumber.
 */
#include "params/Unit2.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "toolkit/Clock.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

TForm2* Form2 = nullptr;

QByteArray WriteMainOptions(const MainOptions& o)
{
    auto number = [](int value) { return QByteArray::number(value); };
    auto flag = [](bool on) { return QByteArray(on ? "1" : "0"); };
    // Order: delay, the four pin modes, then out cut, air temperature correction and TPS
    // correction as 1 or 0; delay "20" with the defaults gives "i20,1,1,1,1,0,0,0~". Only the
    // delay goes through DeviceText.
    return "i" + DeviceText(o.UpdateDelay) + "," + number(o.Pin3Mode) + "," + number(o.Pin5Mode) + ","
        + number(o.Pin7Mode) + "," + number(o.Pin9Mode) + "," + flag(o.OutCutEnabled) + ","
        + flag(o.AirTempCorrectionEnabled) + "," + flag(o.TpsCorrectionEnabled) + "~";
}

int CheckedNumber(const QList<QRadioButton*>& group)
{
    // The place follows the list, not the button names: in Pin5Group a checked RadioButton6 gives
    // 1 and RadioButton4 gives 2.
    for (int i = 0; i < group.size(); ++i)
        if (group[i]->isChecked())
            return i + 1;
    return 0; // not reached: a group always has a checked button
}

void CheckNumber(const QList<QRadioButton*>& group, int number)
{
    // A reply number of 0, or 3 for a two-button group, changes nothing.
    if (number >= 1 && number <= group.size())
        group[number - 1]->setChecked(true);
}

TForm2::TForm2()
{
    Form2 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 276, 554);
    SetParamButtonImages(Button1, SpeedButton1, Button2);
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

MainOptions TForm2::Options() const
{
    MainOptions o;
    // The delay is taken as text with no check here; it is converted only when the command is
    // built.
    o.UpdateDelay = Edit2->text();
    o.Pin3Mode = CheckedNumber(Pin3Group());
    o.Pin5Mode = CheckedNumber(Pin5Group());
    o.Pin7Mode = CheckedNumber(Pin7Group());
    o.Pin9Mode = CheckedNumber(Pin9Group());
    o.OutCutEnabled = CheckBox1->isChecked();
    o.AirTempCorrectionEnabled = CheckBox2->isChecked();
    o.TpsCorrectionEnabled = CheckBox3->isChecked();
    return o;
}

void TForm2::Button1Click() { Form1->Send("g~"); }

void TForm2::Button2Click()
{
    // Built before disable1sec, so a failing delay text leaves the main window untouched.
    const QByteArray command = WriteMainOptions(Options());
    Form1->disable1sec();
    Form1->Send(command);
}

void TForm1::MainOptionsReply(const QByteArray& payload)
{
    // A sign of life for the liveness check, before anything is read.
    Form1->LastReplyTime = Clock::Now();
    const TFields fields(payload);
    Form2->Edit2->setText(QString::fromLatin1(fields[0]));
    CheckNumber(Form2->Pin3Group(), fields.Int(1));
    CheckNumber(Form2->Pin5Group(), fields.Int(2));
    CheckNumber(Form2->Pin7Group(), fields.Int(3));
    CheckNumber(Form2->Pin9Group(), fields.Int(4));
    // Only a field equal to 1 ticks a box; any other number clears it.
    Form2->CheckBox1->setChecked(fields.Int(5) == 1);
    Form2->CheckBox2->setChecked(fields.Int(6) == 1);
    Form2->CheckBox3->setChecked(fields.Int(7) == 1);
}
