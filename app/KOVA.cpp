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

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {
// Ends the program once the main window has painted for the first time,
// saying so on the standard output: set KOVA_EXIT_AFTER_FIRST_PAINT to time
// the start-up from outside.
class ExitAfterFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget*>(watched)->window() == Form1) {
            QCoreApplication::instance()->removeEventFilter(this);
            // After the paint and its flush to the screen.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }
};
} // namespace

int ProgramMain(int argc, char** argv)
{
    TApplication application(argc, argv);
    InitApplication();
    CreateForms();
    ExitAfterFirstPaint exitAfterFirstPaint;
    if (qEnvironmentVariableIsSet("KOVA_EXIT_AFTER_FIRST_PAINT"))
        application.installEventFilter(&exitAfterFirstPaint);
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
