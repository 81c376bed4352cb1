/*
 * Acts as a dialog layer for tests. Each call records its kind, text and options in shown, runs
 * the whileShown hook, then answers from the queues. TestDialogs hands out one shared instance,
 * which Clear resets between tests.
 */
#include "support/FakeDialogs.h"

void FakeDialogs::Record(const QString& kind, const QString& text, const FileDialogOptions& options)
{
    shown.append({kind, text, options});
    // The hook sees the entry just recorded, so a test can act while the "box" is open.
    if (whileShown)
        whileShown(shown.constLast());
}

void FakeDialogs::ShowMessage(const QString& text) { Record(QStringLiteral("message"), text); }
void FakeDialogs::ShowError(const QString& text) { Record(QStringLiteral("error"), text); }

bool FakeDialogs::AskYesNo(const QString& text)
{
    Record(QStringLiteral("question"), text);
    // An empty answers queue means No; otherwise the front answer is taken and removed.
    return !answers.isEmpty() && answers.takeFirst();
}

QString FakeDialogs::OpenFileName(const FileDialogOptions& options)
{
    Record(QStringLiteral("open"), QString(), options);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

QString FakeDialogs::SaveFileName(const FileDialogOptions& options)
{
    Record(QStringLiteral("save"), QString(), options);
    return fileNames.isEmpty() ? QString() : fileNames.takeFirst();
}

void FakeDialogs::Clear()
{
    shown.clear();
    answers.clear();
    fileNames.clear();
    // The hook is dropped too, so it cannot fire in a later test.
    whileShown = nullptr;
}

QStringList FakeDialogs::Texts(const QString& kind) const
{
    QStringList texts;
    for (const Shown& s : shown)
        if (s.kind == kind)
            texts.append(s.text);
    return texts;
}

FakeDialogs& TestDialogs()
{
    static FakeDialogs dialogs;
    return dialogs;
}
