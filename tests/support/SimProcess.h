#pragma once
// Runs the device simulator as a child process on its own pseudo-terminal;
// only an upload's last line closes the upload there.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    // Starts kova-sim with these options (a command log is always kept);
    // true once it has printed its port.
    bool Start(const QStringList& options = {});
    void Stop();
    const QString& Port() const { return port_; }
    // Path of a file in the simulator's own temporary folder.
    QString Path(const QString& name) const { return dir_.filePath(name); }
    // The commands the simulator has received, one per line.
    QStringList Commands() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString port_;
};
