#include "params/Unit10.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm10* Form10 = nullptr;

TForm10::TForm10()
{
    Form10 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    Timer1 = new TTimer(this, 100, false);
    SetFixedWindowFrame(this);
    SetClientSize(this, 249, 401);
}

TForm10::~TForm10()
{
    if (Form10 == this)
        Form10 = nullptr;
}

void TForm1::ThrottleCalibrationReply(const QByteArray&) {}

void TForm1::ThrottleLiveReply(const QByteArray&) {}
