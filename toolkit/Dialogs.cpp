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
int openWindows[int(WindowKind::Count)] = {};
int replyErrorBoxesOpen = 0; // error boxes that a reply's handling opened
bool inReply = false;        // a reply is being handled, and no box has opened since

// One window as the gate lets it open: counted while it is open, or left out
// when a reply would stack it on one of its kind.
class GatedWindow {
public:
    explicit GatedWindow(WindowKind kind) : kind_(kind), fromReply_(std::exchange(inReply, false))
    {
        const bool replyError = fromReply_ && kind_ == WindowKind::Error;
        const bool kindOpen = kind_ == WindowKind::Error ? replyErrorBoxesOpen > 0 : Count() > 0;
        opens_ = !(fromReply_ && kindOpen);
        if (!opens_)
            return;
        ++Count();
        if (replyError)
            ++replyErrorBoxesOpen;
    }
    ~GatedWindow()
    {
        if (opens_) {
            --Count();
            if (fromReply_ && kind_ == WindowKind::Error)
                --replyErrorBoxesOpen;
        }
        inReply = fromReply_;
    }
    GatedWindow(const GatedWindow&) = delete;
    GatedWindow& operator=(const GatedWindow&) = delete;
    bool Opens() const { return opens_; }

private:
    int& Count() const { return openWindows[int(kind_)]; }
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
