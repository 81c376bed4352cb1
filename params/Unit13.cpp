#include "params/Unit13.h"

#include "app/Unit1.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm13* Form13 = nullptr;

TForm13::TForm13()
{
    Form13 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 248, 204);
}

TForm13::~TForm13()
{
    if (Form13 == this)
        Form13 = nullptr;
}

void TForm1::OutCutReply(const QByteArray&) {}
