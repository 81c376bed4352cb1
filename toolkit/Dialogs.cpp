#include "toolkit/Dialogs.h"

#include "toolkit/TApplication.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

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

} // namespace

TDialogs& Dialogs() { return current ? *current : realDialogs; }

void SetDialogs(TDialogs* dialogs) { current = dialogs; }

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
