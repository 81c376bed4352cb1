/*
 * Runs the throttle input dialog. Timer1 sends a "k~" live poll every 100 ms, and the main
 * window's ThrottleLiveReply fills the two bars and the readouts from each answer. Ticking
 * CheckBox1 starts an automatic calibration: each Timer1 tick widens cal_min and cal_max to the
 * last raw reading shown in Label6 and writes them into Edit1 and Edit2, until Timer2 ends the
 * window after 5000 ms. While calibrating, the limit boxes are read-only and the read and save
 * buttons are off, and SetCalibrating undoes both. "Save" sends the two limits as an "o" command,
 * and ThrottleCalibrationReply writes the device's limits back into the boxes.
 */
#include "params/Unit10.h"

#include "app/Unit1.h"
#include "link/Fields.h"
#include "params/ParamButtons.h"
#include "params/SensorRules.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Forms.h"
#include "toolkit/Guard.h"
#include "toolkit/SysUtils.h"
#include "toolkit/TApplication.h"

#include <QCloseEvent>
#include <algorithm>
#include <limits>

TForm10* Form10 = nullptr;

namespace {
constexpr int CalibrationWindow = 5000;
constexpr int CalibrationEnding = 100;

// A bar shows a value outside its range at the nearer end.
void SetBar(QProgressBar* bar, int value) { bar->setValue(std::clamp(value, bar->minimum(), bar->maximum())); }
} // namespace

QString RawToVolts(int raw)
{
    // The product is formed in 64 bits so that the range test can see a result an int could not
    // hold.
    const long long product = static_cast<long long>(raw) * 500;
    if (product > std::numeric_limits<int>::max() || product < std::numeric_limits<int>::min())
        throw Exception(QStringLiteral("Integer overflow"));
    // Integer division truncates before the scaling to volts: raw 128 gives 64000 / 255 = 250
    // hundredths, shown as 2.5.
    const int hundredths = static_cast<int>(product) / 255;
    return FloatToStr(hundredths / 100.0);
}

void TrackCalibration(int reading, int& calMin, int& calMax)
{
    // Both tests run on every reading, so the first reading after the start values 255 and 0 sets
    // both limits at once: a reading of 90 makes cal_max and cal_min both 90.
    if (reading > calMax)
        calMax = reading;
    if (reading < calMin)
        calMin = reading;
}

TForm10::TForm10()
{
    Form10 = this;
    if (Application)
        Application->AdoptForm(this);
    setupUi(this);
    // Timer1 drives both the live poll and the calibration steps, so a calibration advances only
    // while this timer runs.
    Timer1 = new TTimer(this, 100, false);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    // Its interval is set back to CalibrationWindow on each start, because Timer1Timer may have
    // shortened it to CalibrationEnding.
    Timer2 = new TTimer(this, CalibrationWindow, false);
    Timer2->OnTimer = [this] { Timer2Timer(); };
    SetFixedWindowFrame(this);
    SetClientSize(this, 249, 401);
    SetParamButtonImages(button3, SpeedButton1, Button2);

    for (QLabel* readout : {Label2, Label3, Label4, Label5, Label6, Label10}) {
        QFont font = readout->font();
        font.setPixelSize(16);
        readout->setFont(font);
    }
    Bind(button3, &QPushButton::clicked, this, [this] { button3Click(); });
    Bind(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    Bind(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
}

TForm10::~TForm10()
{
    if (Form10 == this)
        Form10 = nullptr;
}

void TForm10::SetCalibrating(bool calibrating)
{
    // Called with false when a window ends or the dialog closes; CheckBox1Click sets the
    // calibrating states itself.
    Edit1->setReadOnly(calibrating);
    Edit2->setReadOnly(calibrating);
    Button2->setEnabled(!calibrating);
    button3->setEnabled(!calibrating);
}

void TForm10::button3Click() { Form1->Send("l~"); }

void TForm10::Button2Click()
{
    // The command is built before Timer1 is paused, so an exception while building it leaves the
    // poll running.
    const QByteArray command = DeviceCommand('o', {Edit1->text(), Edit2->text()});
    Form1->disable1sec();
    // The poll is paused so that no "k~" goes out while the command is being sent.
    Timer1->setEnabled(false);
    Form1->Send(command);
    Timer1->setEnabled(true);
}

void TForm10::Timer1Timer()
{
    Form1->Send("k~");
    if (CheckBox1->isChecked()) {
        // The reading of the latest live reply, not the answer to this poll.
        TrackCalibration(StrToInt(Label6->text()), cal_min, cal_max);
        // The boxes are read-only during calibration, so these writes are the only changes they
        // see then.
        Edit1->setText(IntToStr(cal_min));
        Edit2->setText(IntToStr(cal_max));
    } else if (Timer2->isEnabled()) {
        // Unticked during a window: it ends at Timer2's next tick.
        Timer2->setInterval(CalibrationEnding);
    }
}

void TForm10::CheckBox1Click()
{
    // The toggled signal also fires when Timer2Timer or FormClose unchecks the box, and those
    // cases return here, as does a second tick while a window already runs.
    if (!CheckBox1->isChecked() || Timer2->isEnabled())
        return;
    Timer2->setInterval(CalibrationWindow);
    Button2->setEnabled(false);
    button3->setEnabled(false);
    // The boxes show 0 and 255 until the first Timer1 tick replaces them; cal_min and cal_max
    // start inverted so that the first reading sets both.
    Edit1->setText(QStringLiteral("0"));
    Edit2->setText(QStringLiteral("255"));
    cal_min = 255;
    cal_max = 0;
    Timer2->setEnabled(true);
    Edit1->setReadOnly(true);
    Edit2->setReadOnly(true);
}

void TForm10::Timer2Timer()
{
    // Unchecking first makes the next Timer1 tick stop tracking; CheckBox1Click returns at once on
    // an unchecked box.
    CheckBox1->setChecked(false);
    Timer2->setEnabled(false);
    SetCalibrating(false);
}

void TForm10::FormClose()
{
    // Both timers stop before anything else, so no poll and no end of window runs on a closing
    // dialog.
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    // The window's own state is put right before the main poll's period, so a
    // period that cannot be set leaves no calibration half ended.
    CheckBox1->setChecked(false);
    SetCalibrating(false);
    RestoreMainPoll();
}

void TForm10::closeEvent(QCloseEvent* event)
{
    CloseDialog(event, [this] { FormClose(); });
}

void TForm1::ThrottleCalibrationReply(const QByteArray& payload)
{
    const TFields fields(payload);
    // Edit1 takes the first field and Edit2 the second, the same order as cal_min, cal_max and the
    // "o" command.
    Form10->Edit1->setText(QString::fromLatin1(fields[0]));
    Form10->Edit2->setText(QString::fromLatin1(fields[1]));
}

void TForm1::ThrottleLiveReply(const QByteArray& payload)
{
    const TFields fields(payload);
    // Field 1 is the raw reading that feeds the second bar, Label6 (read back by the calibration)
    // and the volts readout; field 0 is shown as a percentage.
    SetBar(Form10->sProgressBar1, fields.Int(0));
    SetBar(Form10->sProgressBar2, fields.Int(1));
    Form10->Label5->setText(DisplayText(fields[0]) + QStringLiteral(" %"));
    Form10->Label6->setText(DisplayText(fields[1]));
    Form10->Label10->setText(RawToVolts(fields.Int(1)) + QStringLiteral(" v"));
}
