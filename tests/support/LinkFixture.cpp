#include "support/LinkFixture.h"

#include "app/Unit1.h"
#include "support/PtyPeer.h"
#include "toolkit/Guard.h"

void Receive(const QByteArray& bytes)
{
    Guarded([&] { Form1->CommPortDriver1ReceiveData(bytes); });
}

bool OpenMainPort(const QString& port)
{
    Form1->CommPortDriver1->PortName = port;
    Form1->CommPortDriver1->OpenPort();
    return Form1->CommPortDriver1->IsPortOpen();
}

void CloseMainPort()
{
    if (Form1->CommPortDriver1->IsPortOpen())
        Form1->CommPortDriver1->ClosePort();
}

QByteArray SentSoFar(PtyPeer& peer)
{
    static const QByteArray marker = "\x01sent so far\x01";
    if (!Form1->CommPortDriver1->SendText(marker))
        return "<the port did not send the marker>";
    return peer.ReadUpTo(marker);
}

bool MainMenusEnabled()
{
    for (QMenu* menu : {Form1->MPM1, Form1->Graph1, Form1->Corrections1})
        if (!menu->isEnabled() || !menu->menuAction()->isEnabled())
            return false;
    return true;
}

bool MainMenusDisabled()
{
    for (QMenu* menu : {Form1->MPM1, Form1->Graph1, Form1->Corrections1})
        if (menu->isEnabled() || menu->menuAction()->isEnabled())
            return false;
    return true;
}

bool MainWindowDisconnected()
{
    return !Form1->CommPortDriver1->IsPortOpen() && !Form1->Timer1->isEnabled() && !Form1->Timer2->isEnabled()
        && MainMenusDisabled();
}

void StopMainTimers()
{
    Form1->Timer1->setEnabled(false);
    Form1->Timer2->setEnabled(false);
    Form1->second_disable->setEnabled(false);
}

void QuietGreetedMainWindow()
{
    StopMainTimers();
    Form1->Timer1->setInterval(2000);
    Form1->UpdateInterval = 300;
    Form1->Greeted = true;
}
