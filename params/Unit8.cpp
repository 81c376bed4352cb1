#include "params/Unit8.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm8* Form8 = nullptr;

TForm8::TForm8()
{
    Form8 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 265, 232);
}

TForm8::~TForm8()
{
    if (Form8 == this)
        Form8 = nullptr;
}

void TForm1::InputSignalReply(const QByteArray&) {}
