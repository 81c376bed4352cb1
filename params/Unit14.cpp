#include "params/Unit14.h"

#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm14* Form14 = nullptr;

TForm14::TForm14()
{
    Form14 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 138, 112);
}

TForm14::~TForm14()
{
    if (Form14 == this)
        Form14 = nullptr;
}
