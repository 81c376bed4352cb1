#pragma once
// The firmware update window and the pieces of the update: the carried files,
// the temporary folder, the random names and the programmer's process.
#include "toolkit/Exceptions.h"
#include "toolkit/TTimer.h"
#include "ui_Unit15.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class QPlainTextEdit;

// Where a carried file's resource is read from; tests may point a name elsewhere.
extern std::function<QString(const QString& name)> CarriedResourcePath;
// Writes the named carried resource whole, prefix included, to a new file at
// path, readable by its owner only; an entry of that name already there (a
// file, a link, a folder) is neither followed nor replaced. A missing
// resource raises "Resource %s not found", a file that cannot be created
// "Cannot create file "%s". %s".
void WriteCarriedResource(const QString& name, const QString& path);
// Writes dst, a new file readable by its owner only, as src without its
// first 56 bytes, then deletes src. File errors, an existing dst among them,
// raise EInOutError; src then stays.
void StripResourcePrefix(const QString& src, const QString& dst);

// The programmer's arguments for the image's file name and the port as
// listed, behind "-C avrdude.conf": the configuration beside the image in the
// working folder, so that the programmer reads no other.
QStringList ProgrammerArguments(const QString& imageName, const QString& port);
// The arguments as far as they fit a command line of 255 characters made of
// the quoted executable path, one blank and the arguments with one blank
// between each two: the characters beyond the 255th are taken off the end of
// the last arguments, and an argument left without a character is dropped.
QStringList ArgumentsWithinLimit(const QString& exePath, const QStringList& arguments);
// Starts the executable by its whole path with the arguments as far as they
// fit, each one passed whole, without a console or any input and output, in
// the executable's own folder; a path that the command line cannot hold
// quoted starts nothing. Never waits for the end; true when the process started.
bool LaunchProcess(QProcess& process, const QString& exePath, const QStringList& arguments);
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

    // The current update's own folder inside the platform's temporary folder,
    // followed by "/"; empty while no update has one.
    QString TempFolder() const;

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
    // its prefix to its final name.
    void CarryFile(const QString& name, const QString& interim, const QString& final);
    void WriteCarriedFiles();
    // Makes the update's own folder, readable by the user only, so that no
    // other user can read, replace or plant anything under the names the
    // update writes, and opens it for the clean-up. A folder that cannot be
    // made raises "Cannot create file", before anything is made: a missing
    // temporary folder or no folder at all, one on whose path another
    // account could move the update's folder, or one so long that the
    // programmer's whole command line for this port would not fit.
    void MakeTempFolder(const QString& port);
    // Deletes a file the update wrote, by its name in the update's folder as made.
    void RemoveFromFolder(const QString& name);
    // Deletes every entry but folders in the update's folder as made (the
    // files the update wrote and whatever the programmer left there), then
    // the folder itself, but only while its path still names that folder.
    void RemoveTempFolder();
    // After a failed start tick: removes what the tick wrote and gives the
    // main window back.
    void AbandonUpdate();

    std::unique_ptr<QTemporaryDir> folder_;
    int folderFd_ = -1; // the update's folder, opened right after it was made
};

// The lines of a memo used as a line list.
QStringList MemoLines(const QPlainTextEdit* memo);
void SetMemoLines(QPlainTextEdit* memo, const QStringList& lines);

extern TForm15* Form15;
