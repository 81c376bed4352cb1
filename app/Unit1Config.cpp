// Configuration download and upload.
#include "app/Unit1.h"
#include "toolkit/Clock.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Guard.h"
#include "toolkit/TextLines.h"

#include <QThread>
#include <algorithm>

namespace {

FileDialogOptions ConfigDialogOptions(const QString& lastName)
{
    FileDialogOptions options;
    options.filter = QStringLiteral("KOVA Config File (*.kvx)");
    options.defaultSuffix = QStringLiteral("kvx");
    options.initialFile = lastName;
    return options;
}

} // namespace

void TForm1::S3Click()
{
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    setWindowTitle(QStringLiteral("KOVA Writer [Downloading config...]"));
    ConfigLines.clear();
    ConfigDownloading = true;
    ConfigDownloadBytes = 0;
    Send("z~");
    setEnabled(false);
    StartConfigWatch();
}

void TForm1::U1Click()
{
    ConfigLines.clear();
    const QString fileName = Dialogs().OpenFileName(ConfigDialogOptions(ConfigOpenName));
    if (fileName.isEmpty())
        return;
    ConfigOpenName = fileName;
    // The size and the line count are checked before the line list is filled.
    std::optional<QList<QByteArray>> lines = ReadLineFile(fileName, ConfigLineCount);
    // "~" ends a message: a line holding one would reach the device as two commands.
    const auto holdsMessageEnd = [](const QByteArray& line) { return line.contains('~'); };
    if (!lines || std::any_of(lines->cbegin(), lines->cend(), holdsMessageEnd)) {
        Dialogs().ShowMessage(QStringLiteral("Incorrect config file"));
        return;
    }
    ConfigLines = std::move(*lines);
    setWindowTitle(QStringLiteral("KOVA Writer [Uploading config...]"));
    Timer1->setEnabled(false);
    Timer2->setEnabled(false);
    setEnabled(false);
    // The device stores each line before it can take the next one; the pause
    // holds this thread, so replies are handled once the last line is out.
    for (int i = 0; i < ConfigLineCount; ++i) {
        const QByteArray& line = ConfigLines.at(i);
        if (!line.isEmpty())
            Send("c" + QByteArray::number(i) + "," + line + "~");
        QThread::msleep(ConfigLinePause);
    }
    StartConfigWatch();
}

void TForm1::ConfigLineReply(const QByteArray& payload)
{
    ConfigReplyTime = Clock::Now();
    if (!ConfigDownloading) {
        if (ConfigLines.size() < ConfigLineLimit)
            ConfigLines.append(payload);
        return;
    }
    ConfigDownloadBytes += payload.size() + 2; // the line and its CR LF
    if (ConfigDownloadBytes <= LineFileLimit)
        ConfigLines.append(payload);
}

bool TForm1::EndConfigDownload()
{
    const bool tooLong = ConfigDownloading && ConfigDownloadBytes > LineFileLimit;
    ConfigDownloading = false;
    // Nothing of an over-long download may be saved later, by a stray "x".
    if (tooLong)
        ConfigLines.clear();
    return tooLong;
}

void TForm1::ConfigEndReply(const QByteArray&)
{
    StopConfigWatch();
    const bool tooLong = EndConfigDownload();
    setWindowTitle(MainCaption);
    EnableUnlessUpdating();
    if (tooLong) {
        RestartLinkTimers();
        Dialogs().ShowMessage(QStringLiteral("KOVA sent more than a configuration file can hold. Nothing was saved."));
        return;
    }
    const QString fileName = Dialogs().SaveFileName(ConfigDialogOptions(ConfigSaveName));
    if (!fileName.isEmpty()) {
        ConfigSaveName = fileName;
        // A failed write is shown before the timers run again.
        Guarded([&] { WriteLines(fileName, ConfigLines); });
    }
    RestartLinkTimers();
}

void TForm1::UploadDoneReply(const QByteArray&)
{
    StopConfigWatch();
    EndConfigDownload();
    setWindowTitle(MainCaption);
    RestartLinkTimers();
    EnableUnlessUpdating();
    Dialogs().ShowMessage(QStringLiteral("The configuration file is loaded successfully."));
}

void TForm1::StartConfigWatch()
{
    if (!ConfigWatch) {
        ConfigWatch = new TTimer(this, 1000, false);
        ConfigWatch->OnTimer = [this] { ConfigWatchTimer(); };
    }
    ConfigReplyTime = Clock::Now();
    ConfigWatch->setEnabled(true);
}

void TForm1::StopConfigWatch()
{
    if (ConfigWatch)
        ConfigWatch->setEnabled(false);
}

void TForm1::ConfigWatchTimer()
{
    if (Clock::Now() - ConfigReplyTime < ConfigWatchLimit)
        return;
    // The device never closed the transfer: end it as a cancelled one.
    StopConfigWatch();
    EndConfigDownload();
    setWindowTitle(MainCaption);
    EnableUnlessUpdating();
    RestartLinkTimers();
    Dialogs().ShowMessage(QStringLiteral("KOVA did not finish the configuration transfer."));
}
