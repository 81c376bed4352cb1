// The live-data panel and the main menu of the main window.
#include "app/Unit1.h"

#include "app/LiveData.h"
#include "link/Fields.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "params/Unit10.h"
#include "params/Unit11.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "params/Unit9.h"
#include "toolkit/Clock.h"
#include "toolkit/Forms.h"

namespace {
const QColor Lime(0, 255, 0);
const QColor White(255, 255, 255);
constexpr int SensorWindowPoll = 500;

void SetBackground(QLabel* label, const QColor& colour)
{
    if (label->autoFillBackground() && label->palette().color(QPalette::Window) == colour)
        return; // unchanged: spare the repolish
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}
} // namespace

void TForm1::LiveDataReply(const QByteArray& payload)
{
    LastReplyTime = Clock::Now();
    const TFields fields(payload);
    auto text = [&](int i) { return QString::fromLatin1(fields[i]); };
    Label5->setText(text(0));
    Label2->setText(MillivoltsToVolts(fields[1]));
    Label7->setText(text(2));
    Label9->setText(text(3));
    LiveOutPwm = fields.Int(3);
    Label11->setText(text(4));
    Label13->setText(QStringLiteral("[") + text(5) + QStringLiteral(",") + text(6) + QStringLiteral("]"));
    LiveColumn = fields.Int(5);
    LiveRow = fields.Int(6);
    LiveCellKey = LiveCellKeyOf(LiveColumn, LiveRow);
    Form4->TraceAndLearnStep();
    Label27->setText(text(7));
    if (fields.Int(9) == 1) {
        SetBackground(Label10, Lime);
        SetBackground(Label8, White);
    } else {
        SetBackground(Label8, Lime);
        SetBackground(Label10, White);
    }
    Label16->setText(text(11));
    Label25->setText(OutVoltageText(fields[10]));
}

void TForm1::PlaceBesideMain(QWidget* window) const { window->move(x() + 20, y() + 20); }

void TForm1::OpenDialog(QWidget* window, const QByteArray& readCommand)
{
    Send(readCommand);
    PlaceBesideMain(window);
    ShowWindow(window);
}

void TForm1::OpenSensorDialog(QWidget* window, TTimer* sensorPoll, const QByteArray& readCommand)
{
    Timer1->setInterval(SensorWindowPoll);
    OpenDialog(window, readCommand);
    sensorPoll->setEnabled(true);
}

void TForm1::Options1Click() { OpenDialog(Form2, "g~"); }
void TForm1::I1Click() { OpenDialog(Form8, "d~"); }
void TForm1::M1Click() { OpenSensorDialog(Form9, Form9->Timer1, "m~"); }
void TForm1::R1Click() { OpenDialog(Form12, "n~"); }
void TForm1::T3Click() { OpenSensorDialog(Form10, Form10->Timer1, "l~"); }
void TForm1::A1Click() { OpenSensorDialog(Form11, Form11->Timer1, "j~"); }
void TForm1::N2Click() { OpenDialog(Form13, "b~"); }

void TForm1::MAPxPWM1Click()
{
    if (MapSnapshot.size() == MapCells) {
        Gpaph1->setEnabled(true);
        ToolButton3->setEnabled(true);
    } else if (!Form4->MapReading) {
        // Not read, or a read stopped halfway: read it now.
        Form4->StartMapRead(false);
    }
    PlaceBesideMain(Form4);
    ShowWindow(Form4);
}

void TForm1::Gpaph1Click()
{
    // The row chart fills again at the editor's next key or selection; the column chart keeps its curve.
    Form3->Series1->ClearSeries();
    Form3->move(Form4->x() + 20, Form4->y() + 20);
    ShowWindow(Form3);
}

void TForm1::ToolButton1Click()
{
    if (Options1->isEnabled())
        Options1Click();
}

void TForm1::ToolButton2Click()
{
    if (MAPxPWM1->isEnabled())
        MAPxPWM1Click();
}

void TForm1::ToolButton3Click()
{
    if (Gpaph1->isEnabled())
        Gpaph1Click();
}

void TForm1::SpeedButton1Click() { Memo1->clear(); }

void TForm1::N1Click() { ShowWindow(Form14); }
