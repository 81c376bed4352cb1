#include "params/Unit2.h"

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
