#include "params/Unit12.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm12* Form12 = nullptr;

TForm12::TForm12()
{
    Form12 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 257, 189);
}

TForm12::~TForm12()
{
    if (Form12 == this)
        Form12 = nullptr;
}

void TForm1::EngineRotationReply(const QByteArray&) {}
