#include "params/Unit11.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm11* Form11 = nullptr;

TForm11::TForm11()
{
    Form11 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    Timer1 = new TTimer(this, 100, false);
    SetFixedWindowFrame(this);
    SetClientSize(this, 211, 594);
}

TForm11::~TForm11()
{
    if (Form11 == this)
        Form11 = nullptr;
}

void TForm1::AirTempCurveReply(const QByteArray&) {}

void TForm1::AirTempLiveReply(const QByteArray&) {}
