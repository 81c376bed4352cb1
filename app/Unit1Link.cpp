// Connection, greeting and liveness of the main window.
#include "app/Unit1.h"

#include "firmware/Unit15.h"
#include "link/Fields.h"
#include "toolkit/Clock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Settings.h"
#include "toolkit/SysUtils.h"

namespace {
constexpr int GreetingPeriod = 2000;   // Timer1 greets while it has this period
constexpr int GreetingTimeout = 5000;  // Timer2 during the greeting
constexpr int LivenessPeriod = 1000;   // Timer2 once greeted
constexpr qint64 LivenessLimit = 4000; // longest silence of a healthy link
constexpr int ConnectionBoxTop = 32;
constexpr int ConnectionBoxDisconnected = 145;
constexpr int ConnectionBoxConnected = 60;
} // namespace

void TForm1::Button1Click()
{
    if (CommPortDriver1->IsPortOpen())
        Disconnect();
    else
        Connect();
}

void TForm1::Connect()
{
    if (UpdateUnderWay)
        return; // the programmer has the port
    CommPortDriver1->PortName = ComboBox1->currentText();
    CommPortDriver1->OpenPort();
    Memo1->setFocus();
    if (!CommPortDriver1->OpenPort()) {
        Memo1->appendPlainText(QStringLiteral("Connect is error."));
        return;
    }
    ReplyBuffer.clear();
    Memo1->appendPlainText(QStringLiteral("Found something on port ") + ComboBox1->currentText() + QStringLiteral("."));
    Memo1->appendPlainText(QStringLiteral("Waiting for KOVA answer... (about 5 sec)"));
    // Always start in greeting mode, whatever period a sensor window left behind.
    Timer1->setInterval(GreetingPeriod);
    Timer1->setEnabled(true);
    Button1->setText(QStringLiteral("Disconnect"));
}

void TForm1::Disconnect()
{
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    Timer1->setInterval(GreetingPeriod);
    Greeted = false;
    CommPortDriver1->ClosePort();
    ReplyBuffer.clear();
    Button1->setText(QStringLiteral("Connect"));
    Memo1->appendPlainText(QStringLiteral("Disconnected."));
    StatusBar1->SetPanelText(0, QStringLiteral("Disconnected"));
    StatusBar1->SetPanelText(1, QString());
    ComboBox1->setEnabled(true);
    SetMenusEnabled(false);
    ToolButton3->setEnabled(false);
    // Disconnected layout: the log shows, the live panel lies below the visible area.
    Memo1->show();
    SpeedButton1->show();
    GroupBox1->resize(GroupBox1->width(), ConnectionBoxDisconnected);
    SetClientHeight(GroupBox1->y() + GroupBox1->height() + 25);
    GroupBox2->move(GroupBox2->x(), GroupBox1->y() + GroupBox1->height() + 5);
}

void TForm1::Timer1Timer()
{
    if (Timer1->interval() == GreetingPeriod) {
        Send("s~");
        Timer2->setInterval(GreetingTimeout);
        Timer2->setEnabled(true);
    } else {
        Send("a~");
    }
}

void TForm1::GreetingReply(const QByteArray& payload)
{
    LastReplyTime = Clock::Now();
    const TFields fields(payload);
    Greeted = true;
    UpdateInterval = fields.Int(2);
    Timer1->setInterval(UpdateInterval);
    // The liveness check runs from now on, also when the greeting came before
    // the first greeting tick had started Timer2.
    Timer2->setInterval(LivenessPeriod);
    Timer2->setEnabled(true);
    // Shown only: the log, the status bar and the old-firmware message.
    const QString version = DisplayText(fields[0]);
    const QString serial = DisplayText(fields[1]);
    Memo1->clear();
    Memo1->appendPlainText(QStringLiteral("KOVA Connected."));
    Memo1->appendPlainText(QStringLiteral("Firmware version: ") + version + QStringLiteral(", Serial number: ") + serial);
    if (fields.Float(0) >= RequiredFirmwareVersion)
        ConnectedRoad(version, serial);
    else
        OldFirmwareRoad(version);
}

void TForm1::ConnectedRoad(const QString& version, const QString& serial)
{
    StatusBar1->SetPanelText(1, QStringLiteral("firmware: ") + version + QStringLiteral(", serial: ") + serial);
    ComboBox1->setEnabled(false);
    SetMenusEnabled(true);
    StatusBar1->SetPanelText(0, QStringLiteral("Connected"));
    // Connected layout: the log hides, the live panel moves up into view.
    Memo1->hide();
    SpeedButton1->hide();
    GroupBox1->resize(GroupBox1->width(), ConnectionBoxConnected);
    GroupBox2->move(GroupBox2->x(), GroupBox1->y() + GroupBox1->height() + 5);
    SetClientHeight(GroupBox2->y() + GroupBox2->height() + 25);
}

void TForm1::OldFirmwareRoad(const QString& version)
{
    Disconnect();
    const bool update = Dialogs().AskYesNo(
        QStringLiteral("Incorrect FIRMWARE version.\rTo use this WRITER, you need update firmware version to: ")
        + FloatToStrDot(RequiredFirmwareVersion) + QStringLiteral("\r") + QStringLiteral("Want to upgrade firmware?"));
    if (update) {
        UpdateUnderWay = true;
        setEnabled(false);
        // Centred over the main window, top edges level.
        Form15->move(x() - (Form15->width() - width()) / 2, y());
        Form15->sGauge1->setValue(0);
        Form15->show();
        return;
    }
    Dialogs().ShowMessage(QStringLiteral("To use this version, you will need to update the firmware.\rIf you do not want "
                                         "to update firmware, download the software for your version: \r\r")
                          + ReadSetting(QStringLiteral("DownloadPageAddress"))
                          + QStringLiteral("\r\rYou current version: ") + version);
}

void TForm1::Timer2Timer()
{
    // Nothing to watch on a closed port; only the user's "Connect" opens it again.
    if (!CommPortDriver1->IsPortOpen()) {
        Timer1->setEnabled(false);
        Timer2->setEnabled(false);
        return;
    }
    if (!Greeted) {
        Memo1->clear();
        Disconnect();
        Dialogs().ShowMessage(QStringLiteral("Cant connect to KOVA.\r\nIncorrect COM port or cable error."));
        return;
    }
    if (!isEnabled())
        return; // a transfer, a whole-map save or a firmware update holds the link
    if (Clock::Now() - LastReplyTime > LivenessLimit) {
        Memo1->clear();
        Disconnect();
        Dialogs().ShowMessage(QStringLiteral("Disconnected from KOVA."));
    }
}

void TForm1::RestartLinkTimers()
{
    if (!CommPortDriver1->IsPortOpen())
        return; // a closed link stays still until the user connects
    LastReplyTime = Clock::Now();
    Timer1->setEnabled(true);
    Timer2->setEnabled(true);
}

void TForm1::EnableUnlessUpdating()
{
    if (!UpdateUnderWay)
        setEnabled(true);
}

void TForm1::disable1sec()
{
    Timer1->setEnabled(false);
    second_disable->setEnabled(true);
}

void TForm1::second_disableTimer()
{
    second_disable->setEnabled(false);
    // The poll resumes only on a link that is still open and not held by a
    // transfer, a whole-map save or an update.
    if (CommPortDriver1->IsPortOpen() && isEnabled())
        Timer1->setEnabled(true);
}

void TForm1::SetMenusEnabled(bool enabled)
{
    // A menu hands its own enabled state to its menu action whenever the
    // window is enabled again: the menus themselves carry the state, so that
    // enabling the window after an update or a save cannot turn them on.
    for (QMenu* menu : {MPM1, Graph1, Corrections1}) {
        menu->setEnabled(enabled);
        menu->menuAction()->setEnabled(enabled);
    }
    ToolButton1->setEnabled(enabled);
    ToolButton2->setEnabled(enabled);
}
