#include "params/Unit2.h"

#include "app/Unit1.h"
#include "toolkit/Clock.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm2* Form2 = nullptr;

TForm2::TForm2()
{
    Form2 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 276, 554);
}

TForm2::~TForm2()
{
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm1::MainOptionsReply(const QByteArray&)
{
    // A sign of life for the liveness check, before anything is read.
    Form1->LastReplyTime = Clock::Now();
}
