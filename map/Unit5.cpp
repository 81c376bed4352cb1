#include "map/Unit5.h"

#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm5* Form5 = nullptr;

TForm5::TForm5()
{
    Form5 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetBareWindowFrame(this);
    SetClientSize(this, 404, 293);
    move(1009, 419);
}

TForm5::~TForm5()
{
    if (Form5 == this)
        Form5 = nullptr;
}
