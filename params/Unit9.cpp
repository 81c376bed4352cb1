#include "params/Unit9.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm9* Form9 = nullptr;

TForm9::TForm9()
{
    Form9 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    Timer1 = new TTimer(this, 100, false);
    SetFixedWindowFrame(this);
    SetClientSize(this, 453, 551);
}

TForm9::~TForm9()
{
    if (Form9 == this)
        Form9 = nullptr;
}

void TForm1::MapInputReply(const QByteArray&) {}

void TForm1::MapLiveReply(const QByteArray&) {}
