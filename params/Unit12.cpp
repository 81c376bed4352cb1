/*
 * Runs the engine rotation dialog: "Read" sends "n~" and EngineRotationReply puts the three fields
 * of the answer into Edit1 to Edit3, while "Save" sends the three boxes as one "t" command built
 * by WriteEngineRotation.
 */
#include "params/Unit12.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

TForm12* Form12 = nullptr;

QByteArray WriteEngineRotation(const QString& cylinderCount, const QString& rpmPrescale, const QString& timeCorrection)
{
    // Each box text goes through DeviceText as it is; no range or number check is made here.
    return "t" + DeviceText(cylinderCount) + "," + DeviceText(rpmPrescale) + "," + DeviceText(timeCorrection) + "~";
}

TForm12::TForm12()
{
    Form12 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 257, 189);
    SetParamButtonImages(Button1, SpeedButton1, Button2);
    Bind(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

TForm12::~TForm12()
{
    if (Form12 == this)
        Form12 = nullptr;
}

void TForm12::Button1Click() { Form1->Send("n~"); }

void TForm12::Button2Click()
{
    // The command is built before disable1sec, so a failing conversion leaves the main window as
    // it was.
    const QByteArray command = WriteEngineRotation(Edit1->text(), Edit2->text(), Edit3->text());
    Form1->disable1sec();
    Form1->Send(command);
}

void TForm1::EngineRotationReply(const QByteArray& payload)
{
    const TFields fields(payload);
    // The fields arrive in the order the "t" command sends them: cylinder count, RPM prescale,
    // time correction.
    Form12->Edit1->setText(QString::fromLatin1(fields[0]));
    Form12->Edit2->setText(QString::fromLatin1(fields[1]));
    Form12->Edit3->setText(QString::fromLatin1(fields[2]));
}
