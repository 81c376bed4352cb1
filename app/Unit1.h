#pragma once
// The main window: the connection box, the live-data panel, the menus, the
// serial link with its reply dispatcher, and the state the whole program shares.
#include "link/TCommPortDriver.h"
#include "toolkit/TTimer.h"
#include "ui_Unit1.h"

#include <QByteArray>
#include <QMainWindow>
#include <QMenu>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

class TForm1 : public QMainWindow, public Ui_TForm1 {
    Q_OBJECT
public:
    TForm1();
    ~TForm1() override;

    // Shared state.
    double RequiredFirmwareVersion = 0;
    QString MainCaption;
    QString MapCaption;
    QStringList MapSnapshot; // device copy of the PWM map, one text per cell in column order
    QByteArray ReplyBuffer;  // received characters not yet taken by the dispatcher
    quint64 RepliesHandled = 0; // replies whose handler ran to its end, since start-up
    bool Greeted = false;
    qint64 LastReplyTime = 0; // Clock::Now() of the last greeting, main-options or live-data reply
    int UpdateInterval = 0;
    int LiveColumn = 0;
    int LiveRow = 0;
    int LiveCellKey = 0;
    int LiveOutPwm = 0;
    std::vector<std::array<int, 255>> RewriteSamples; // 875 rows
    std::array<int, 875> RewriteCounter{};
    int RewrittenCount = 0;
    QString FirmwareTempName;
    QString ProgrammerTempName;
    // A firmware update is under way: from the greeting's offer, once the
    // user agreed, until the update window gives the main window back. The
    // programmer owns the port meanwhile.
    bool UpdateUnderWay = false;

    // Components that are not widgets.
    TCommPortDriver* CommPortDriver1;
    TTimer* Timer1;         // greeting and live-data poll
    TTimer* Timer2;         // greeting time-out and liveness check
    TTimer* second_disable; // the one-second pause of the poll
    QMenu* PopupMenu1;
    QAction* N1;

    // Creation.
    void FormCreate();

    // The reply dispatcher: the receive event of CommPortDriver1. Every
    // complete reply in ReplyBuffer is handled in this one event; a handler's
    // failure shows its error box and the next reply is handled all the same.
    void CommPortDriver1ReceiveData(const QByteArray& data);

    // Connection, greeting and liveness.
    void Button1Click();
    void Timer1Timer();
    void Timer2Timer();
    void disable1sec();
    void second_disableTimer();

    // Menu and tool bar.
    void Options1Click();
    void I1Click();
    void M1Click();
    void R1Click();
    void T3Click();
    void A1Click();
    void N2Click();
    void MAPxPWM1Click();
    void Gpaph1Click();
    void ToolButton1Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void SpeedButton1Click();
    void N1Click();

    // Configuration transfer.
    void S3Click();
    void U1Click();
    QList<QByteArray> ConfigLines; // the line list: configuration lines as the device sent them or the file held them
    QString ConfigSaveName;        // the name last chosen in the save dialog of the download
    QString ConfigOpenName;        // the name last chosen in the open dialog of the upload
    // Ends a transfer whose closing reply never comes: it ticks every second
    // while a transfer runs and cancels it once no "z", "x" or "c" reply has
    // arrived for ConfigWatchLimit ms. Made on first use.
    TTimer* ConfigWatch = nullptr;
    qint64 ConfigReplyTime = 0; // Clock::Now() of the last "z", "x" or "c" reply, or of the transfer's start
    static constexpr int ConfigLineCount = 130;
    // Outside a download, stray "z" replies never grow the line list past
    // this: one line too many, so its file is still refused by an upload.
    static constexpr int ConfigLineLimit = ConfigLineCount + 1;
    // A download runs: from "&Download config" until its "x", a "c" or its
    // watch ends it. Its lines are kept as long as the file they make (each
    // line and its CR LF) stays within LineFileLimit; past that the download
    // is over-long, and whichever end it meets drops its lines.
    bool ConfigDownloading = false;
    qint64 ConfigDownloadBytes = 0; // the size of the file the download's lines make, kept or not
    bool EndConfigDownload(); // ends a running download; true when it was over-long
    static constexpr qint64 ConfigWatchLimit = 10000;
    static constexpr int ConfigLinePause = 10; // ms after every line number of an upload
    void StartConfigWatch();
    void StopConfigWatch();
    void ConfigWatchTimer();

    // Reply handlers, one per reply kind, given the reply's payload.
    void GreetingReply(const QByteArray& payload);            // "q"
    void MainOptionsReply(const QByteArray& payload);         // "g"
    void ConfigEndReply(const QByteArray& payload);           // "x"
    void ConfigLineReply(const QByteArray& payload);          // "z"
    void UploadDoneReply(const QByteArray& payload);          // "c"
    void AirTempLiveReply(const QByteArray& payload);         // "h"
    void MapLiveReply(const QByteArray& payload);             // "v"
    void MapInputReply(const QByteArray& payload);            // "m"
    void InputSignalReply(const QByteArray& payload);         // "d"
    void EngineRotationReply(const QByteArray& payload);      // "n"
    void OutCutReply(const QByteArray& payload);              // "b"
    void ThrottleCalibrationReply(const QByteArray& payload); // "l"
    void ThrottleLiveReply(const QByteArray& payload);        // "k"
    void AirTempCurveReply(const QByteArray& payload);        // "j"
    void PwmMapColumnReply(const QByteArray& payload);        // "e"
    void LiveDataReply(const QByteArray& payload);            // "r"

    // The poll and the liveness check run again after the link was held (a
    // transfer, a save); the liveness count starts from now, so the first
    // check does not end a healthy link.
    void RestartLinkTimers();
    // Gives the main window back after a hold of its own (a transfer, a
    // whole-map save); under a firmware update it stays disabled.
    void EnableUnlessUpdating();

    // Len distinct characters of NameAlphabet in the order drawn; 61 when Len
    // is above 62, empty when Len is 0 or less. Names the firmware update's files.
    QString RandomName(int len) const;

    // Sends one command through the serial component; false when it did not
    // go out whole (most callers do not look).
    bool Send(const QByteArray& command);

    // Client height of the window (below the menu bar); keeps the status bar at the bottom.
    void SetClientHeight(int height);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetUpImages();
    void SetUpLivePanel();
    void BindControls();
    void Connect();    // opens the port: the user's "Connect" only
    void Disconnect(); // closes the port and lays the window out for a closed link
    void ConnectedRoad(const QString& version, const QString& serial);
    void OldFirmwareRoad(const QString& version);
    // "&Main", "&Tables", "&Corrections" and the first two tool buttons.
    void SetMenusEnabled(bool enabled);
    void PlaceBesideMain(QWidget* window) const;
    // The live panel takes the texts and the active output of the live-data
    // replies that one receive event handles, and shows the last of each when
    // the event ends (or before another reply's handler runs): the labels
    // then hold, and a paint shows, what showing each reply in turn leaves.
    // A label's text is made from its reply's fields only when it is shown.
    using LiveFormat = QString (*)(const QByteArray& field, const QByteArray& second);
    struct PendingLiveText {
        QLabel* Label;
        LiveFormat Format;
        QByteArray Field;
        QByteArray Second;
    };
    void ShowLiveText(QLabel* label, LiveFormat format, const QByteArray& field, const QByteArray& second = {});
    void ShowActiveOutput(bool corrected);
    void ShowPendingLiveData();
    int receiveDepth_ = 0;
    std::vector<PendingLiveText> pendingTexts_;
    std::optional<bool> pendingCorrected_;
    void OpenDialog(QWidget* window, const QByteArray& readCommand);
    void OpenSensorDialog(QWidget* window, TTimer* sensorPoll, const QByteArray& readCommand);
};

extern TForm1* Form1;

// The 62 letters and digits that random names are drawn from.
extern const QString NameAlphabet;
