#include "map/Unit3.h"

#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm3* Form3 = nullptr;

TForm3::TForm3()
{
    Form3 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    SetFixedWindowFrame(this);
    SetClientSize(this, 654, 427);
}

TForm3::~TForm3()
{
    if (Form3 == this)
        Form3 = nullptr;
}

void TForm3::RefreshGraph(int, int) {}
