#pragma once
// The dialog layer for tests: records every box, answers from queues, never blocks.
#include "toolkit/Dialogs.h"

#include <QStringList>
#include <functional>

class FakeDialogs : public TDialogs {
public:
    struct Shown {
        QString kind; // "message", "error", "question", "open", "save"
        QString text;
        FileDialogOptions options;
    };

    void ShowMessage(const QString& text) override;
    void ShowError(const QString& text) override;
    bool AskYesNo(const QString& text) override;
    QString OpenFileName(const FileDialogOptions& options) override;
    QString SaveFileName(const FileDialogOptions& options) override;

    void Clear();
    QStringList Texts(const QString& kind) const;
    QStringList Errors() const { return Texts(QStringLiteral("error")); }
    QStringList Messages() const { return Texts(QStringLiteral("message")); }

    QList<Shown> shown;
    QList<bool> answers;        // Yes/No answers, taken in order; No when empty
    QStringList fileNames;      // file dialog results, taken in order; cancel when empty
    // Runs inside each box, as a modal box's own event loop would.
    std::function<void(const Shown&)> whileShown;

private:
    void Record(const QString& kind, const QString& text, const FileDialogOptions& options = {});
};

// The layer installed by the test main.
FakeDialogs& TestDialogs();
