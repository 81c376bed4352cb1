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
#include "toolkit/SysUtils.h"

namespace {
// Lime marks the caption of the active output and White marks the other one.
const QColor Lime(0, 255, 0);
const QColor White(255, 255, 255);
// This is the main window's Timer1 interval in milliseconds, set whenever a sensor window opens.
constexpr int SensorWindowPoll = 500;

// How the live fields are shown.
QString AsReceived(const QByteArray& field, const QByteArray&) { return DisplayText(field); }
// Every format takes two fields so that one pointer type fits them all; the one-field formats
// ignore the second.
QString InVolts(const QByteArray& field, const QByteArray&) { return MillivoltsToVolts(field); }
QString OutVolts(const QByteArray& field, const QByteArray&) { return OutVoltageText(field); }
QString TablePosition(const QByteArray& column, const QByteArray& row)
{
    // Fields "12" and "9" show as "[12,9]".
    return QStringLiteral("[") + DisplayText(column) + QStringLiteral(",") + DisplayText(row) + QStringLiteral("]");
}

// The colour is drawn only with auto-fill on, so both the palette entry and auto-fill are set.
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
    // The time is taken before any field is parsed, so a reply that fails partway through is still
    // recorded as received.
    LastReplyTime = Clock::Now();
    const TFields fields(payload);
    ShowLiveText(Label5, AsReceived, fields[0]);
    StrToFloat(fields[1]); // a field that is no number fails here, before the labels after it
    ShowLiveText(Label2, InVolts, fields[1]);
    ShowLiveText(Label7, AsReceived, fields[2]);
    ShowLiveText(Label9, AsReceived, fields[3]);
    LiveOutPwm = fields.Int(3);
    ShowLiveText(Label11, AsReceived, fields[4]);
    // Column and row are shown together in one label and also kept as numbers below.
    ShowLiveText(Label13, TablePosition, fields[5], fields[6]);
    LiveColumn = fields.Int(5);
    LiveRow = fields.Int(6);
    // The key is stored before the editor's trace step is called, so the step runs after this
    // reply's cell is in place.
    LiveCellKey = LiveCellKeyOf(LiveColumn, LiveRow);
    Form4->TraceAndLearnStep();
    ShowLiveText(Label27, AsReceived, fields[7]);
    // Only the value 1 counts as corrected; every other value selects the other caption.
    ShowActiveOutput(fields.Int(9) == 1);
    ShowLiveText(Label16, AsReceived, fields[11]);
    // This is the same number check as for field 1, and it is done before Label25 is set.
    StrToFloat(fields[10]);
    ShowLiveText(Label25, OutVolts, fields[10]);
}

// Outside a receive (receiveDepth_ zero) the text is set at once. Inside one it is queued, and a
// later call for the same label overwrites that label's entry. The queue therefore holds at most
// one entry per label, and only the newest fields are drawn.
void TForm1::ShowLiveText(QLabel* label, LiveFormat format, const QByteArray& field, const QByteArray& second)
{
    if (receiveDepth_ == 0) {
        label->setText(format(field, second));
        return;
    }
    for (PendingLiveText& pending : pendingTexts_)
        if (pending.Label == label) {
            pending = {label, format, field, second};
            return;
        }
    pendingTexts_.push_back({label, format, field, second});
}

void TForm1::ShowActiveOutput(bool corrected)
{
    // The flag is always stored. It is painted now only outside a receive, and otherwise at the
    // next flush.
    pendingCorrected_ = corrected;
    if (receiveDepth_ == 0)
        ShowPendingLiveData();
}

void TForm1::ShowPendingLiveData()
{
    // Queued texts are drawn in the order their labels were first queued.
    for (const PendingLiveText& pending : pendingTexts_)
        pending.Label->setText(pending.Format(pending.Field, pending.Second));
    pendingTexts_.clear();
    if (!pendingCorrected_)
        return;
    // std::exchange empties the optional, so each stored flag paints the captions once.
    const bool corrected = *std::exchange(pendingCorrected_, std::nullopt);
    // Corrected paints Label10 lime and Label8 white; otherwise the colours are reversed.
    SetBackground(corrected ? Label10 : Label8, Lime);
    SetBackground(corrected ? Label8 : Label10, White);
}

// The window lands 20 px right of and 20 px below the main window's position.
void TForm1::PlaceBesideMain(QWidget* window) const { window->move(x() + 20, y() + 20); }

void TForm1::OpenDialog(QWidget* window, const QByteArray& readCommand)
{
    // The read command goes out before the window is placed and shown.
    Send(readCommand);
    PlaceBesideMain(window);
    ShowWindow(window);
}

void TForm1::OpenSensorDialog(QWidget* window, TTimer* sensorPoll, const QByteArray& readCommand)
{
    // The main timer is slowed first; the dialog's own poll timer starts last, after its read
    // command is sent.
    Timer1->setInterval(SensorWindowPoll);
    OpenDialog(window, readCommand);
    sensorPoll->setEnabled(true);
}

// Each menu item opens its window with its own read command, a letter followed by "~".
void TForm1::Options1Click() { OpenDialog(Form2, "g~"); }
void TForm1::I1Click() { OpenDialog(Form8, "d~"); }
void TForm1::M1Click() { OpenSensorDialog(Form9, Form9->Timer1, "m~"); }
void TForm1::R1Click() { OpenDialog(Form12, "n~"); }
void TForm1::T3Click() { OpenSensorDialog(Form10, Form10->Timer1, "l~"); }
void TForm1::A1Click() { OpenSensorDialog(Form11, Form11->Timer1, "j~"); }
void TForm1::N2Click() { OpenDialog(Form13, "b~"); }

void TForm1::MAPxPWM1Click()
{
    // With a full snapshot (MapCells entries) the chart item and its tool button are enabled.
    // Otherwise a read starts, unless one is already running. The editor is shown in every case.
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
    // The chart is offset from the editor, not from the main window.
    Form3->move(Form4->x() + 20, Form4->y() + 20);
    ShowWindow(Form3);
}

void TForm1::ToolButton1Click()
{
    // Each tool button acts only while its menu item is enabled, so the toolbar cannot reach a
    // disabled item.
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
