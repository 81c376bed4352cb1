#include "app/KOVA.h"

#include "app/Unit1.h"
#include "firmware/Unit15.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "map/Unit5.h"
#include "params/Unit10.h"
#include "params/Unit11.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "params/Unit9.h"
#include "toolkit/Forms.h"
#include "toolkit/TApplication.h"

int ProgramMain(int argc, char** argv)
{
    TApplication application(argc, argv);
    InitApplication();
    CreateForms();
    Form1->show();
    return application.exec();
}

void InitApplication()
{
    Application->Title = QStringLiteral("KOVA Writer 1.5.0.0");
    // Closing the main window ends the program, not the last window closed.
    Application->setQuitOnLastWindowClosed(false);
}

void CreateForms()
{
    // Each constructor assigns its global instance before its creation handler runs.
    new TForm1;
    new TForm2;
    new TForm3;
    new TForm4;
    new TForm5;
    new TForm8;
    new TForm9;
    new TForm10;
    new TForm11;
    new TForm12;
    new TForm13;
    new TForm14;
    new TForm15;
    // Set once here, where the labels are made, not at every text they show.
    for (QWidget* form : Application->Forms())
        ShowLabelsPlain(form);
}
