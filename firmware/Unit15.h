#pragma once
// The firmware update window and the pieces of the update: the carried files,
// the temporary folder, the random names and the programmer's process.
#include "toolkit/Exceptions.h"
#include "toolkit/TTimer.h"
#include "ui_Unit15.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

// The platform's temporary folder followed by "/", looked up at each call.
QString TempFolder();

// Where a carried file's resource is read from; tests may point a name elsewhere.
extern std::function<QString(const QString& name)> CarriedResourcePath;
// Writes the named carried resource whole, prefix included, to path, replacing
// a file of that name. A missing resource raises "Resource %s not found", a
// file that cannot be created "Cannot create file "%s". %s".
void WriteCarriedResource(const QString& name, const QString& path);
// Writes dst as src without its first 56 bytes, then deletes src. File errors
// raise EInOutError; src then stays.
void StripResourcePrefix(const QString& src, const QString& dst);

// The programmer's parameters for the image's file name and the port as listed.
QString ProgrammerParams(const QString& imageName, const QString& port);
// The quoted executable path, one blank and the parameters; the path, the
// parameters and the whole line each cut to 255 characters.
QString ProgrammerCommandLine(const QString& exePath, const QString& params);
// Starts the command line's program without a console or any input and
// output, in the executable's own folder; the line is split into arguments
// as a shell splits plain text, without running one. Never waits for the
// end; true when the process started.
bool LaunchProcess(QProcess& process, const QString& exePath, const QString& params);
// True while the process started by LaunchProcess has not ended.
bool IsProcessRunning(const QProcess& process);
// What the user is told once the programmer has ended.
QString ProgrammerOutcome(const QProcess& process, double firmwareVersion);

class TForm15 : public QWidget, public Ui_TForm15 {
    Q_OBJECT
public:
    TForm15();
    ~TForm15() override;

    TTimer* Timer1; // the start tick, once for each showing
    TTimer* Timer2; // the watch over the programmer
    QProcess* Programmer = nullptr; // the programmer of the current update

    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void Timer2Timer();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void AddToGauge(int step);
    void RebuildImage(const QString& path);
    // Writes a carried resource under its interim name and copies it without
    // its prefix to its final name; both names are remembered for clean-up.
    void CarryFile(const QString& name, const QString& interim, const QString& final);
    void WriteCarriedFiles();
    // After a failed start tick: removes what the tick wrote and gives the
    // main window back.
    void AbandonUpdate();

    QStringList written_; // files the current start tick may have written
};

// The lines of a memo used as a line list.
QStringList MemoLines(const QPlainTextEdit* memo);
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines);

extern TForm15* Form15;
