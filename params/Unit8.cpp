/*
 * Runs the input signal dialog: "Read" sends "d~" and InputSignalReply fills the noise filter and
 * correction boxes and picks the direction button, while "Save" sends both boxes and the direction
 * as a "u" command built by WriteInputSignal.
 */
#include "params/Unit8.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

TForm8* Form8 = nullptr;

QByteArray WriteInputSignal(const QString& filterNoise, const QString& correction, int direction)
{
    // Filter "3", correction "10" and direction 2 give "u3,10,2~".
    return "u" + DeviceText(filterNoise) + "," + DeviceText(correction) + "," + QByteArray::number(direction) + "~";
}

TForm8::TForm8()
{
    Form8 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 265, 232);
    SetParamButtonImages(Button1, SpeedButton1, Button2);
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm8::~TForm8()
{
    if (Form8 == this)
        Form8 = nullptr;
}

void TForm8::Button1Click() { Form1->Send("d~"); }

void TForm8::Button2Click()
{
    // The direction is 1 for RadioButton1 and 2 otherwise, the same coding InputSignalReply reads
    // back.
    const int direction = RadioButton1->isChecked() ? 1 : 2;
    const QByteArray command = WriteInputSignal(Edit1->text(), Edit2->text(), direction);
    Form1->disable1sec();
    Form1->Send(command);
}

void TForm1::InputSignalReply(const QByteArray& payload)
{
    const TFields fields(payload);
    Form8->Edit1->setText(QString::fromLatin1(fields[0]));
    Form8->Edit2->setText(QString::fromLatin1(fields[1]));
    // Any field other than 1 selects RadioButton2, so an unknown direction still leaves one button
    // checked.
    if (fields.Int(2) == 1)
        Form8->RadioButton1->setChecked(true);
    else
        Form8->RadioButton2->setChecked(true);
}
