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

// What the program calls: it forwards to the installed layer and keeps device
// replies from stacking modal windows. A window belongs to a reply when it
// opens while a reply is handled (a TReplyScope lives). While a reply's window
// is open, a further reply's window of that kind is not opened: the message
// or error box is left out, the question answers No, a file dialog answers as
// cancelled, and the rest of that reply's handling goes on. Windows that the
// user or a timer opened are not counted, so a reply's window always opens
// beside them. Whatever runs inside an open box (its own event loop) is no
// reply until it opens a TReplyScope of its own.
class TDialogGate {
public:
    void ShowMessage(const QString& text);
    void ShowError(const QString& text);
    bool AskYesNo(const QString& text);
    QString OpenFileName(const FileDialogOptions& options);
    QString SaveFileName(const FileDialogOptions& options);
};

TDialogGate& Dialogs();
// The installed layer; the real one unless a test installed another.
TDialogs& InstalledDialogs();
// Installs a layer (not owned); nullptr restores the real one.
void SetDialogs(TDialogs* dialogs);

// The handling of one device reply, for the gate above.
class TReplyScope {
public:
    TReplyScope();
    ~TReplyScope();
    TReplyScope(const TReplyScope&) = delete;
    TReplyScope& operator=(const TReplyScope&) = delete;

private:
    bool outer_;
};

// A box shows "\r", "\n" and "\r\n" each as one line break.
QString BoxText(const QString& text);

// The real layer's boxes: the plain box (OK), the error box (error icon, OK)
// and the question (Yes and No, no icon), with the application title as
// caption. The text is shown exactly as given, as plain text: device and
// file texts that look like markup are not rendered.
enum class BoxKind { Message, Error, Question };
std::unique_ptr<QMessageBox> NewBox(BoxKind kind, const QString& text);
