#pragma once
// The one layer through which the program shows modal boxes and file dialogs.
// The real layer uses QMessageBox and QFileDialog; tests install their own so
// that nothing blocks and what was shown can be checked.
#include <QString>
#include <memory>

class QMessageBox;

struct FileDialogOptions {
    QString filter;            // Qt form, e.g. "KOVA Config File (*.kvx)"
    QString defaultSuffix;     // added to a name typed without one, e.g. "kvx"
    QString initialFile;       // the name offered, e.g. the last one chosen
    QString title;
};

class TDialogs {
public:
    virtual ~TDialogs() = default;
    // Plain box with an OK button (information).
    virtual void ShowMessage(const QString& text) = 0;
    // The error box: error icon, OK button.
    virtual void ShowError(const QString& text) = 0;
    // Yes/No question without icon; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // File dialogs; an empty result means the user cancelled.
    virtual QString OpenFileName(const FileDialogOptions& options) = 0;
    // The save dialog replaces an existing file without asking.
    virtual QString SaveFileName(const FileDialogOptions& options) = 0;
};

// The layer in use; the real one unless a test installed another.
TDialogs& Dialogs();
// Installs a layer (not owned); nullptr restores the real one.
void SetDialogs(TDialogs* dialogs);

// A box shows "\r", "\n" and "\r\n" each as one line break.
QString BoxText(const QString& text);

// The real layer's boxes: the plain box (OK), the error box (error icon, OK)
// and the question (Yes and No, no icon), with the application title as
// caption. The text is shown exactly as given, as plain text: device and
// file texts that look like markup are not rendered.
enum class BoxKind { Message, Error, Question };
std::unique_ptr<QMessageBox> NewBox(BoxKind kind, const QString& text);
