/*
 * Runs the simulator program as a child process with a command log in its own temporary folder, an
 * upload idle time of 0, and the caller's options. The first line it prints is taken as its port.
 * Stop closes the main window's port on that port first, then ends the process.
 */
#include "support/SimProcess.h"

#include "support/LinkFixture.h"
#include "support/Waits.h"

#include <QFile>
#include <QTest>

SimProcess::~SimProcess() { Stop(); }

bool SimProcess::Start(const QStringList& options)
{
    process_.setProgram(QStringLiteral(KOVA_SIM_PATH));
    // Only an upload's last line closes it: a slow machine may pause between
    // two lines for longer than any idle time the device would wait.
    process_.setArguments(QStringList{QStringLiteral("--log"), Path(QStringLiteral("commands.log")),
                                      QStringLiteral("--upload-idle"), QStringLiteral("0")}
                          + options);
    // Standard error goes to the test's output, so only the simulator's standard output is read
    // for the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start();
    if (!process_.waitForStarted(MustHappenWithin))
        return false;
    // Waiting for a whole line keeps a partly written port name from being taken.
    if (!QTest::qWaitFor([this] { return process_.canReadLine(); }, MustHappenWithin))
        return false;
    port_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    return !port_.isEmpty();
}

void SimProcess::Stop()
{
    CloseMainPortOn(port_);
    // Calling Stop again, as the destructor does, only repeats the port check.
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.terminate();
    // A process that ignores terminate for 3 s is killed.
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

QStringList SimProcess::Commands() const
{
    QFile log(Path(QStringLiteral("commands.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    // The log is reread on each call; a missing log gives an empty list.
    return QString::fromLatin1(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
