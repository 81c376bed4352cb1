#include "map/Unit4.h"

#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

TForm4* Form4 = nullptr;

TForm4::TForm4()
{
    Form4 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    setCentralWidget(centralwidget);
    // Every cell holds an item from the start.
    for (int c = 0; c < StringGrid1->columnCount(); ++c)
        for (int r = 0; r < StringGrid1->rowCount(); ++r)
            StringGrid1->setItem(r, c, new QTableWidgetItem);
    Timer1 = new TTimer(this, 100, false);
    SetFixedWindowFrame(this);
    SetClientSize(this, 997, 548);
}

TForm4::~TForm4()
{
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::TraceAndLearnStep() {}
