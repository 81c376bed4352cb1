#include "toolkit/Dialogs.h"

#include "toolkit/TApplication.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <utility>

namespace {

QString Caption() { return Application ? Application->Title : QString(); }

class TRealDialogs final : public TDialogs {
public:
    void ShowMessage(const QString& text) override { NewBox(BoxKind::Message, text)->exec(); }
    void ShowError(const QString& text) override { NewBox(BoxKind::Error, text)->exec(); }
    bool AskYesNo(const QString& text) override { return NewBox(BoxKind::Question, text)->exec() == QMessageBox::Yes; }
    QString OpenFileName(const FileDialogOptions& options) override
    {
        QFileDialog dialog(nullptr, options.title, QString(), options.filter);
        // A typed name need not exist: opening it then fails with the file error.
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        return Run(dialog, options);
    }
    QString SaveFileName(const FileDialogOptions& options) override
    {
        QFileDialog dialog(nullptr, options.title, QString(), options.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return Run(dialog, options);
    }

private:
    static QString Run(QFileDialog& dialog, const FileDialogOptions& options)
    {
        if (!options.defaultSuffix.isEmpty())
            dialog.setDefaultSuffix(options.defaultSuffix);
        if (!options.initialFile.isEmpty())
            dialog.selectFile(options.initialFile);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }
};

TRealDialogs realDialogs;
TDialogs* current = nullptr;

enum class WindowKind { Message, Error, Question, Open, Save, Count };
// Windows that a reply's handling opened and that are still open, by kind.
// Only these keep a reply's window of the same kind from opening: a window
// the user or a timer opened never does.
int replyWindowsOpen[int(WindowKind::Count)] = {};
bool inReply = false; // a reply is being handled, and no box has opened since

// One window as the gate lets it open: left out when a reply would stack it
// on a window of its kind that a reply opened; counted while it is open when
// a reply opened it.
class GatedWindow {
public:
    explicit GatedWindow(WindowKind kind) : kind_(kind), fromReply_(std::exchange(inReply, false))
    {
        opens_ = !(fromReply_ && Count() > 0);
        if (opens_ && fromReply_)
            ++Count();
    }
    ~GatedWindow()
    {
        if (opens_ && fromReply_)
            --Count();
        inReply = fromReply_;
    }
    GatedWindow(const GatedWindow&) = delete;
    GatedWindow& operator=(const GatedWindow&) = delete;
    bool Opens() const { return opens_; }

private:
    int& Count() const { return replyWindowsOpen[int(kind_)]; }
    WindowKind kind_;
    bool fromReply_;
    bool opens_ = false;
};

TDialogGate gate;

} // namespace

void TDialogGate::ShowMessage(const QString& text)
{
    const GatedWindow window(WindowKind::Message);
    if (window.Opens())
        InstalledDialogs().ShowMessage(text);
}

void TDialogGate::ShowError(const QString& text)
{
    const GatedWindow window(WindowKind::Error);
    if (window.Opens())
        InstalledDialogs().ShowError(text);
}

bool TDialogGate::AskYesNo(const QString& text)
{
    const GatedWindow window(WindowKind::Question);
    return window.Opens() && InstalledDialogs().AskYesNo(text);
}

QString TDialogGate::OpenFileName(const FileDialogOptions& options)
{
    const GatedWindow window(WindowKind::Open);
    return window.Opens() ? InstalledDialogs().OpenFileName(options) : QString();
}

QString TDialogGate::SaveFileName(const FileDialogOptions& options)
{
    const GatedWindow window(WindowKind::Save);
    return window.Opens() ? InstalledDialogs().SaveFileName(options) : QString();
}

TDialogGate& Dialogs() { return gate; }

TDialogs& InstalledDialogs() { return current ? *current : realDialogs; }

void SetDialogs(TDialogs* dialogs) { current = dialogs; }

TReplyScope::TReplyScope() : outer_(std::exchange(inReply, true)) {}

TReplyScope::~TReplyScope() { inReply = outer_; }

std::unique_ptr<QMessageBox> NewBox(BoxKind kind, const QString& text)
{
    const QMessageBox::Icon icon = kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon;
    const QMessageBox::StandardButtons buttons =
        kind == BoxKind::Question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok;
    // No parent: a disabled main window would disable the box too.
    auto box = std::make_unique<QMessageBox>(icon, Caption(), QString(), buttons);
    box->setTextFormat(Qt::PlainText);
    box->setText(BoxText(text));
    return box;
}

QString BoxText(const QString& text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QString result = text;
    result.replace(breaks, QStringLiteral("\n"));
    return result;
}
