/*
 * Drives the global main window Form1's link for tests. Replies are fed through its dispatcher,
 * and its serial port is opened and closed. Its menus and timers can be checked or stopped. Every
 * helper but CloseMainPortOn needs Form1 to exist.
 */
#include "support/LinkFixture.h"

#include "app/Unit1.h"
#include "support/PtyPeer.h"
#include "toolkit/Guard.h"

#include <QFile>
#include <QSerialPort>

void Receive(const QByteArray& bytes)
{
    Guarded([&] { Form1->CommPortDriver1ReceiveData(bytes); });
}

namespace {
// Who holds the port's lock file, for a port that would not open: its
// pid and that process's command line, or what the system said.
QString LockHolder(const QString& port)
{
    // The probe opens the port itself only to get the system's error text; if it does open, it
    // closes again when probe leaves scope.
    QSerialPort probe(port);
    QString found = QStringLiteral("open: ") + (probe.open(QIODevice::ReadWrite) ? QStringLiteral("fine") : probe.errorString());
    // For "/dev/pts/3" the lock name is "LCK..pts_3".
    const QString name = QStringLiteral("LCK..") + QString(port).remove(QStringLiteral("/dev/")).replace('/', '_');
    // Each of the three folders is checked, and every lock file found is reported.
    for (const char* folder : {"/var/lock", "/run/lock", "/tmp"}) {
        QFile lock(QString::fromLatin1(folder) + '/' + name);
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        const QByteArray pid = lock.readLine().trimmed();
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(QString::fromLatin1(pid)));
        // /proc/<pid>/cmdline separates its arguments with NUL bytes, turned into spaces here; an
        // unreadable entry reports "(ended)".
        const QByteArray line = command.open(QIODevice::ReadOnly) ? command.readAll().replace('\0', ' ') : "(ended)";
        found += QStringLiteral("; %1 held by %2: %3").arg(lock.fileName(), QString::fromLatin1(pid), QString::fromLocal8Bit(line));
    }
    return found;
}
} // namespace

bool OpenMainPort(const QString& port)
{
    Form1->CommPortDriver1->PortName = port;
    Form1->CommPortDriver1->OpenPort();
    if (!Form1->CommPortDriver1->IsPortOpen())
        qWarning("the main port did not open on %s (%s)", qPrintable(port), qPrintable(LockHolder(port)));
    return Form1->CommPortDriver1->IsPortOpen();
}

void CloseMainPort()
{
    if (Form1->CommPortDriver1->IsPortOpen())
        Form1->CommPortDriver1->ClosePort();
}

void CloseMainPortOn(const QString& port)
{
    // Form1 is checked because this runs from the destructors of PtyPeer and SimProcess.
    if (Form1 && Form1->CommPortDriver1->PortName == port)
        CloseMainPort();
}

QByteArray SentSoFar(PtyPeer& peer)
{
    static const QByteArray marker = "\x01sent so far\x01";
    // If the marker cannot be sent, a readable text is returned instead of waiting for a marker
    // that never comes.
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
