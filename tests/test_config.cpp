// Configuration download and upload: the file's line rule, the file itself,
// and both transfers against the device simulator.
#include "app/Unit1.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "support/TextFiles.h"
#include "toolkit/Clock.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Guard.h"
#include "toolkit/TextLines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 130 lines in the device's manner: commas, an 8-bit byte, no empty line.
Lines SampleConfig()
{
    Lines lines;
    for (int i = 0; i < 130; ++i)
        lines.append("p" + QByteArray::number(i) + "=" + QByteArray::number(i * 7 % 256) + "," + QByteArray::number(i % 5));
    lines[3] = "label=K\xe9ssel,A";
    return lines;
}

// The commands an upload of these lines puts on the wire.
QStringList UploadCommands(const Lines& lines)
{
    QStringList commands;
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            commands.append(QString::fromLatin1("c" + QByteArray::number(i) + "," + lines[i] + "~"));
    return commands;
}

bool TimersRunning() { return Form1->Timer1->isEnabled() && Form1->Timer2->isEnabled(); }
bool TimersStopped() { return !Form1->Timer1->isEnabled() && !Form1->Timer2->isEnabled(); }

// The simulator on its pseudo-terminal with the main window's port open on it.
class Device {
public:
    bool Open(const QStringList& options = {})
    {
        if (!sim.Start(QStringList{"--config-out", ConfigOut()} + options))
            return false;
        return OpenMainPort(sim.Port());
    }
    ~Device() { Form1->CommPortDriver1->ClosePort(); }
    QString ConfigOut() const { return sim.Path("config-out.txt"); }
    // The simulator's configuration as it keeps it now.
    Lines Config() const { return SplitLines(FileBytes(ConfigOut())); }
    // Sends a marker and waits for it, so every earlier command is in the log.
    QStringList CommandsSoFar()
    {
        Form1->Send("g~");
        if (!QTest::qWaitFor([this] { return sim.Commands().contains("g~"); }, MustHappenWithin))
            return {"<no marker>"};
        QStringList commands = sim.Commands();
        commands.removeAll("g~");
        return commands;
    }
    SimProcess sim;
};

} // namespace

class ConfigFileTest : public QObject {
    Q_OBJECT
private slots:
    void init() { TestDialogs().Clear(); }

    void lineRule_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<Lines>("lines");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << Lines{"a", "b"};
        QTest::newRow("LF") << QByteArray("a\nb\n") << Lines{"a", "b"};
        QTest::newRow("CR") << QByteArray("a\rb\r") << Lines{"a", "b"};
        QTest::newRow("no final break") << QByteArray("a\r\nb") << Lines{"a", "b"};
        QTest::newRow("two final breaks") << QByteArray("a\r\nb\r\n\r\n") << Lines{"a", "b", ""};
        QTest::newRow("empty lines inside") << QByteArray("a\r\n\r\n\nb") << Lines{"a", "", "", "b"};
        QTest::newRow("LF CR is two breaks") << QByteArray("a\n\rb") << Lines{"a", "", "b"};
        QTest::newRow("mixed") << QByteArray("a\rb\nc\r\nd") << Lines{"a", "b", "c", "d"};
        QTest::newRow("empty text") << QByteArray() << Lines{};
        QTest::newRow("a break alone") << QByteArray("\r\n") << Lines{""};
        QTest::newRow("nothing trimmed") << QByteArray(" a, b \t\r\n,\r\n") << Lines{" a, b \t", ","};
        QTest::newRow("8-bit bytes") << QByteArray("K\xe9ssel\r\n\xff\x80") << Lines{"K\xe9ssel", "\xff\x80"};
    }
    void lineRule()
    {
        QFETCH(QByteArray, text);
        QFETCH(Lines, lines);
        QCOMPARE(SplitLines(text), lines);
    }

    void fileErrorsNameTheFile()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath("missing.kvx");
        const QString inMissingFolder = dir.filePath("no/such/folder/out.kvx");
        try {
            ReadLines(missing);
            QFAIL("no error");
        } catch (const EFOpenError& e) {
            QCOMPARE(e.Message(), QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing));
        }
        try {
            WriteLines(inMissingFolder, {"a"});
            QFAIL("no error");
        } catch (const EFCreateError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(inMissingFolder)),
                     qPrintable(e.Message()));
        }
    }

    // A save writes its spare file beside the target under a name that the
    // folder's file system takes, however long the target's own name.
    void longNamesAreSaved_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("letter");
        QTest::newRow("240 bytes") << 240 << "n";
        QTest::newRow("250 bytes") << 250 << "n";
        QTest::newRow("255 bytes") << 255 << "n";
        QTest::newRow("255 bytes of 2-byte letters") << 255 << QString(QChar(0xe9));
    }
    void longNamesAreSaved()
    {
        QFETCH(int, length);
        QFETCH(QString, letter);
        QTemporaryDir dir;
        const int letterBytes = int(letter.toUtf8().size());
        const QString name = letter.repeated((length - 4) / letterBytes) + QString((length - 4) % letterBytes, 'n') + ".kvx";
        QCOMPARE(name.toUtf8().size(), length);
        const QString path = dir.filePath(name);
        for (int round = 0; round < 20; ++round) { // new, then replaced
            const Lines lines{"round " + QByteArray::number(round)};
            try {
                WriteLines(path, lines);
            } catch (const Exception& e) {
                QFAIL(qPrintable(e.Message()));
            }
            QCOMPARE(FileBytes(path), Joined(lines, "\r\n"));
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{name});
    }

    // The spare file's name: the random part whole, the target's part cut
    // at a character's start to the folder's limit, never above 255 bytes
    // (vfat and exfat report 1530 but take 255 characters).
    void spareNameRule_data()
    {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<long>("reported"); // the file system's own figure; 0: unknown
        QTest::addColumn<int>("kept");      // bytes of the target's name in the spare name
        const QByteArray e = "\xc3\xa9", emoji = "\xf0\x9f\x98\x80";
        // The random part below is 13 bytes: 241 bytes of a 255-byte limit are left.
        QTest::newRow("short name") << QByteArray("a.kvx") << 255L << 5;
        QTest::newRow("cut to the limit") << QByteArray(255, 'n') << 255L << 241;
        QTest::newRow("limit unknown") << QByteArray(255, 'n') << 0L << 241;
        QTest::newRow("vfat reports 1530") << QByteArray(255, 'n') << 1530L << 241;
        QTest::newRow("a smaller limit") << QByteArray(255, 'n') << 143L << 129;
        QTest::newRow("cut through an e acute") << e.repeated(127) << 1530L << 240;
        QTest::newRow("cut through an emoji") << "ab" + emoji.repeated(63) << 255L << 238;
        QTest::newRow("cut before an emoji") << "a" + emoji.repeated(63) << 255L << 241;
    }
    void spareNameRule()
    {
        QFETCH(QByteArray, target);
        QFETCH(long, reported);
        QFETCH(int, kept);
        const QByteArray random = "0123456789abc";
        const QByteArray name = SpareName(target, random, reported);
        QCOMPARE(name, target.left(kept) + "." + random);
        QVERIFY(name.size() <= std::min<long>(reported > 0 ? reported : 255, 255));
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8(name);
        QVERIFY(!utf8.hasError());
    }

    // A write that fails (here: the file size limit, as on a full disk)
    // leaves the file that was there untouched, whether the failure shows at
    // the write itself or only when the buffered bytes are flushed.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<Lines>("lines");
        QTest::newRow("buffered, fails at the flush") << SampleConfig();
        QTest::newRow("fails at the write") << Lines(130, QByteArray(200, 'x'));
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(Lines, lines);
        QTemporaryDir dir;
        const QString path = dir.filePath("good.kvx");
        const QByteArray good = Joined(SampleConfig(), "\r\n").left(600);
        WriteBytes(path, good);
        QString error;
        {
            const FileSizeLimit full(1024);
            try {
                WriteLines(path, lines);
            } catch (const EFCreateError& e) {
                error = e.Message();
            }
        }
        QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)), qPrintable(error));
        QCOMPARE(FileBytes(path), good);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"good.kvx"});
    }

    // A save follows a symbolic link by the kernel's protected_symlinks rule,
    // whatever the system is set to: in a sticky folder that everyone may
    // write to, only a link of the saving user's own or of the folder's owner.
    void linkRule_data()
    {
        QTest::addColumn<uint>("linkOwner");
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<uint>("user");
        QTest::addColumn<bool>("followed");
        const uint root = 0, me = 1000, other = 2000;
        const uint shared = S_IFDIR | 01777;
        QTest::newRow("another's link in /tmp") << other << root << shared << me << false;
        QTest::newRow("another's link, saving as root") << other << root << shared << root << false;
        QTest::newRow("another's link in the user's own shared folder") << other << me << shared << me << false;
        QTest::newRow("own link in /tmp") << me << root << shared << me << true;
        QTest::newRow("the folder owner's link") << other << other << shared << me << true;
        QTest::newRow("sticky, not world-writable") << other << root << uint(S_IFDIR | 01775) << me << true;
        QTest::newRow("world-writable, not sticky") << other << root << uint(S_IFDIR | 0777) << me << true;
        QTest::newRow("a plain folder") << other << other << uint(S_IFDIR | 0755) << me << true;
    }
    void linkRule()
    {
        QFETCH(uint, linkOwner);
        QFETCH(uint, folderOwner);
        QFETCH(uint, folderMode);
        QFETCH(uint, user);
        QFETCH(bool, followed);
        QCOMPARE(MayFollowLink(linkOwner, folderOwner, folderMode, user), followed);
    }

    // Saves through chains of real links in a sticky folder that everyone may
    // write to: every link of the chain is checked, those to a folder too. A
    // refused save names the file and leaves the target and the links as they were.
    void saveThroughLinks_data()
    {
        QTest::addColumn<QStringList>("chain"); // the links' owners, from the saved name on
        QTest::addColumn<bool>("toFolder");     // the last link names the target's folder
        QTest::addColumn<bool>("followed");
        QTest::newRow("own link") << QStringList{"own"} << false << true;
        QTest::newRow("chain of own links") << QStringList{"own", "own"} << false << true;
        QTest::newRow("own link to the folder") << QStringList{"own"} << true << true;
        QTest::newRow("another user's link") << QStringList{"other"} << false << false;
        QTest::newRow("own link to another user's link") << QStringList{"own", "other"} << false << false;
        QTest::newRow("another user's link to an own link") << QStringList{"other", "own"} << false << false;
        QTest::newRow("another user's link to the folder") << QStringList{"other"} << true << false;
    }
    void saveThroughLinks()
    {
        QFETCH(QStringList, chain);
        QFETCH(bool, toFolder);
        QFETCH(bool, followed);
        QTemporaryDir dir;
        const QString shared = dir.filePath("shared");
        const QString own = dir.filePath("own");
        QVERIFY(QDir().mkdir(shared) && QDir().mkdir(own));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
        const QString target = own + "/table.kgrx";
        WriteBytes(target, "old\r\n");
        // link0 -> link1 -> ... -> the target, or its folder.
        for (int i = chain.size() - 1; i >= 0; --i) {
            const QString link = shared + "/link" + QString::number(i);
            const QString next = i + 1 < chain.size() ? shared + "/link" + QString::number(i + 1) : toFolder ? own : target;
            QVERIFY(QFile::link(next, link));
            if (chain[i] == "other" && ::lchown(QFile::encodeName(link).constData(), ::geteuid() + 4321, gid_t(-1)) != 0)
                QSKIP("giving a link another user's uid (lchown) needs root");
        }
        const QString saved = shared + "/link0" + (toFolder ? "/table.kgrx" : "");
        QString error;
        try {
            WriteLines(saved, {"new"});
        } catch (const EFCreateError& e) {
            error = e.Message();
        }
        if (followed) {
            QCOMPARE(error, QString());
            QCOMPARE(FileBytes(target), QByteArray("new\r\n"));
        } else {
            QCOMPARE(error, QStringLiteral("Cannot create file \"%1\". Permission denied").arg(saved));
            QCOMPARE(FileBytes(target), QByteArray("old\r\n"));
        }
        QCOMPARE(QDir(own).entryList(QDir::Files), QStringList{"table.kgrx"});
        for (int i = 0; i < chain.size(); ++i)
            QVERIFY(QFileInfo(shared + "/link" + QString::number(i)).isSymLink());
        QCOMPARE(QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).size(),
                 chain.size());
    }

    // A file far larger than any configuration is refused before it is read
    // whole; so is an endless device.
    void oversizedFileIsRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("256 MiB") << QStringLiteral("big.kvx");
        QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    }
    void oversizedFileIsRefused()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = name.startsWith('/') ? name : dir.filePath(name);
        if (!name.startsWith('/')) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(qint64(256) << 20)); // sparse: no disk space taken
        }
        const qint64 peak = PeakMemory();
        Form1->ConfigLines = {"old"};
        TestDialogs().fileNames = QStringList{path};
        Guarded([] { Form1->U1Click(); });
        QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect config file"});
        QVERIFY(Form1->ConfigLines.isEmpty());
        QVERIFY(Form1->isEnabled());
        QVERIFY2(PeakMemory() - peak < (qint64(64) << 20), "the file was read whole");
    }

    // A name that is no regular file is refused at once, never waited on (a
    // FIFO that no writer opens would hold the tool for ever); a folder cannot
    // be opened.
    void specialFilesAreRefused_data() { SpecialFileRows(); }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("config.kvx");
        QVERIFY(MakeSpecialFile(path, kind));
        Form1->ConfigLines = {"old"};
        TestDialogs().fileNames = QStringList{path};
        Guarded([] { Form1->U1Click(); });
        if (kind == "folder") {
            QCOMPARE(TestDialogs().Errors(), QStringList{FolderOpenError(path)});
            QVERIFY(TestDialogs().Messages().isEmpty());
        } else {
            QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect config file"});
            QVERIFY(TestDialogs().Errors().isEmpty());
        }
        QVERIFY(Form1->ConfigLines.isEmpty());
        QVERIFY(Form1->isEnabled());
    }
};

class ConfigTransferTest : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<QTemporaryDir> dir;
    QString Path(const QString& name) const { return dir->filePath(name); }

    static constexpr int Period1 = 3600000; // long enough never to tick during a test
    static constexpr int Period2 = 3500000;

    // The idle connected window: caption, enabled, both timers running.
    static void VerifyIdle()
    {
        QCOMPARE(Form1->windowTitle(), Form1->MainCaption);
        QVERIFY(Form1->isEnabled());
        QVERIFY(TimersRunning());
        QCOMPARE(Form1->Timer1->interval(), Period1);
        QCOMPARE(Form1->Timer2->interval(), Period2);
        QVERIFY(!Form1->ConfigWatch || !Form1->ConfigWatch->isEnabled());
    }
    static void VerifyTransferring(const char* note)
    {
        QCOMPARE(Form1->windowTitle(), QStringLiteral("KOVA Writer [%1 config...]").arg(QLatin1String(note)));
        QVERIFY(!Form1->isEnabled());
        QVERIFY(TimersStopped());
        QVERIFY(Form1->ConfigWatch && Form1->ConfigWatch->isEnabled());
    }
    // As the menu calls them: guarded.
    static void Download() { Guarded([] { Form1->S3Click(); }); }
    static void Upload() { Guarded([] { Form1->U1Click(); }); }

private slots:
    void init()
    {
        TestDialogs().Clear();
        dir = std::make_unique<QTemporaryDir>();
        Form1->CommPortDriver1->ClosePort();
        Form1->ReplyBuffer.clear();
        Form1->setWindowTitle(Form1->MainCaption);
        Form1->setEnabled(true);
        Form1->Timer1->setInterval(Period1);
        Form1->Timer2->setInterval(Period2);
        Form1->Timer1->setEnabled(true);
        Form1->Timer2->setEnabled(true);
        Form1->LastReplyTime = 0;
        Form1->ConfigLines.clear();
        Form1->ConfigDownloading = false;
        Form1->ConfigSaveName.clear();
        Form1->ConfigOpenName.clear();
        if (Form1->ConfigWatch)
            Form1->ConfigWatch->setEnabled(false);
    }
    void cleanup()
    {
        Form1->CommPortDriver1->ClosePort();
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
    }

    // Download and upload without a change give the device back its own lines.
    void roundTrip()
    {
        Lines original = SampleConfig();
        original[5] = ""; // an empty line goes out as an empty line and is skipped on the way back
        WriteBytes(Path("device.txt"), Joined(original, "\n"));
        Device device;
        QVERIFY(device.Open({"--config-in", Path("device.txt")}));
        QCOMPARE(device.Config(), original);

        TestDialogs().fileNames = QStringList{Path("saved.kvx"), Path("saved.kvx")};
        const qint64 start = Clock::Now();
        Download();
        VerifyTransferring("Downloading");
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().shown.size(), 1, MustHappenWithin);
        QCOMPARE(TestDialogs().shown[0].kind, QStringLiteral("save"));
        QCOMPARE(FileBytes(Path("saved.kvx")), Joined(original, "\r\n"));
        VerifyIdle();
        QVERIFY(Form1->LastReplyTime >= start);

        Upload();
        VerifyTransferring("Uploading");
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Messages(),
                                  QStringList{"The configuration file is loaded successfully."}, MustHappenWithin);
        VerifyIdle();
        QCOMPARE(device.CommandsSoFar(), QStringList{"z~"} + UploadCommands(original));
        QTRY_COMPARE_WITH_TIMEOUT(device.Config(), original, MustHappenWithin);
        QVERIFY(TestDialogs().Errors().isEmpty());
    }

    // The download writes every line the device sent, however many; only a
    // file of 130 lines is taken back.
    void downloadWritesEveryLine_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("130") << 130;
        QTest::newRow("129") << 129;
        QTest::newRow("131") << 131;
        QTest::newRow("135") << 135;
    }
    void downloadWritesEveryLine()
    {
        QFETCH(int, count);
        Device device;
        QVERIFY(device.Open({"--config-lines", QString::number(count)}));
        TestDialogs().fileNames = QStringList{Path("saved.kvx"), Path("saved.kvx")};
        Download();
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().shown.size(), 1, MustHappenWithin);
        const Lines saved = SplitLines(FileBytes(Path("saved.kvx")));
        QCOMPARE(saved.size(), count);
        QVERIFY(FileBytes(Path("saved.kvx")).endsWith("\r\n"));
        QCOMPARE(saved.mid(0, 129), device.Config().mid(0, 129));
        QVERIFY(saved[0].contains(',')); // the device's lines hold commas

        Upload();
        if (count == 130) {
            QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Messages(),
                                      QStringList{"The configuration file is loaded successfully."}, MustHappenWithin);
        } else {
            QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect config file"});
            QCOMPARE(device.CommandsSoFar(), QStringList{"z~"});
        }
        VerifyIdle();
    }

    // A download keeps every line as long as its file stays within the
    // largest file the tool reads; one byte more and nothing is saved, and
    // the user is told. Whichever way a download ends ("x", "c" or its
    // watch), it is over: stray lines after it stop at one line too many, as
    // before it, and nothing of an over-long download is left for a stray
    // "x" to save.
    void downloadIsBoundByItsFileSize_data()
    {
        QTest::addColumn<int>("count");     // lines of the download
        QTest::addColumn<int>("lastLine");  // bytes of its last line
        QTest::addColumn<QByteArray>("end"); // the closing reply; empty: the watch ends it
        QTest::addColumn<bool>("overLong");
        QTest::addColumn<QStringList>("messages");
        const QStringList tooLong{"KOVA sent more than a configuration file can hold. Nothing was saved."};
        const QStringList loaded{"The configuration file is loaded successfully."};
        const QStringList unfinished{"KOVA did not finish the configuration transfer."};
        // 1,024 lines of 1,022 bytes, each with its CR LF, make 1 MiB.
        QTest::newRow("at the bound") << 1024 << 1022 << QByteArray("x~") << false << QStringList();
        QTest::newRow("one byte past") << 1024 << 1023 << QByteArray("x~") << true << tooLong;
        QTest::newRow("\"c\" ends it") << 1 << 5 << QByteArray("c~") << false << loaded;
        QTest::newRow("\"c\" ends it one byte past") << 1024 << 1023 << QByteArray("c~") << true << loaded;
        QTest::newRow("the watch ends it") << 1 << 5 << QByteArray() << false << unfinished;
        QTest::newRow("the watch ends it one byte past") << 1024 << 1023 << QByteArray() << true << unfinished;
    }
    void downloadIsBoundByItsFileSize()
    {
        QFETCH(int, count);
        QFETCH(int, lastLine);
        QFETCH(QByteArray, end);
        QFETCH(bool, overLong);
        QFETCH(QStringList, messages);
        PtyPeer device; // the timers run again on an open link only
        QVERIFY(OpenMainPort(device.Port()));
        Lines strayLines;
        QByteArray stray;
        for (int i = 0; i < 1000; ++i) {
            strayLines.append("stray " + QByteArray::number(i));
            stray += "z" + strayLines.last() + "~";
        }
        Receive(stray);
        QCOMPARE(Form1->ConfigLines, strayLines.mid(0, TForm1::ConfigLineLimit));

        Lines lines(count, QByteArray(1022, 'v'));
        lines.last() = QByteArray(lastLine, 'w');
        QByteArray replies;
        for (const QByteArray& line : lines)
            replies += "z" + line + "~";
        TestDialogs().fileNames = QStringList{Path("big.kvx")};
        Download();
        Receive(replies + end);
        if (end.isEmpty()) {
            Clock::Advance(Form1->ConfigReplyTime + Form1->ConfigWatchLimit + 100 - Clock::Now());
            // Its own timer may have ended it already; it ends only once.
            if (Form1->ConfigWatch->isEnabled())
                Form1->ConfigWatch->Tick();
        }
        VerifyIdle();
        QCOMPARE(TestDialogs().Messages(), messages);
        if (end == "x~" && !overLong) {
            QCOMPARE(TestDialogs().Texts("save").size(), 1);
            QCOMPARE(FileBytes(Path("big.kvx")), Joined(lines, "\r\n"));
            QCOMPARE(QFileInfo(Path("big.kvx")).size(), LineFileLimit);
        } else {
            QVERIFY(TestDialogs().Texts("save").isEmpty());
            QVERIFY(!QFileInfo::exists(Path("big.kvx")));
        }

        // After it: stray lines are capped again, and a stray "x" saves
        // whatever the list holds, none of an over-long download's lines.
        Receive(stray);
        Lines left = overLong ? Lines() : lines;
        left += strayLines.mid(0, std::max<qsizetype>(0, TForm1::ConfigLineLimit - left.size()));
        QCOMPARE(Form1->ConfigLines.size(), left.size());
        TestDialogs().Clear();
        TestDialogs().fileNames = QStringList{Path("stray.kvx")};
        Receive("x~");
        QCOMPARE(TestDialogs().Texts("save").size(), 1);
        QCOMPARE(FileBytes(Path("stray.kvx")), Joined(left, "\r\n"));
        VerifyIdle();
    }

    // Which files the upload takes, read by the line rule: 130 lines, none
    // holding the "~" that ends a message.
    void uploadChecksTheLineCount_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("accepted");
        const Lines lines = SampleConfig();
        const QByteArray crlf = Joined(lines, "\r\n");
        QTest::newRow("CR LF after every line") << crlf << true;
        QTest::newRow("no break after the last line") << crlf.chopped(2) << true;
        QTest::newRow("LF") << Joined(lines, "\n") << true;
        QTest::newRow("CR") << Joined(lines, "\r") << true;
        QTest::newRow("one more break: 131 lines") << crlf + "\r\n" << false;
        QTest::newRow("129 lines") << Joined(lines.mid(0, 129), "\r\n") << false;
        QTest::newRow("131 lines") << crlf + "extra\r\n" << false;
        QTest::newRow("empty file") << QByteArray() << false;
        Lines forged = lines;
        forged[3] = "7~s1," + QByteArray("0,").repeated(24) + "0"; // would zero a table column
        QTest::newRow("\"~\" inside a line") << Joined(forged, "\r\n") << false;
        Lines ended = lines;
        ended[129] += "~";
        QTest::newRow("\"~\" ending the last line") << Joined(ended, "\r\n") << false;
    }
    void uploadChecksTheLineCount()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, accepted);
        WriteBytes(Path("up.kvx"), content);
        Device device;
        QVERIFY(device.Open());
        const Lines before = device.Config();
        TestDialogs().fileNames = QStringList{Path("up.kvx")};
        Upload();
        if (accepted) {
            VerifyTransferring("Uploading");
            QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Messages(),
                                      QStringList{"The configuration file is loaded successfully."}, MustHappenWithin);
            QCOMPARE(device.CommandsSoFar(), UploadCommands(SampleConfig()));
            QTRY_COMPARE_WITH_TIMEOUT(device.Config(), SampleConfig(), MustHappenWithin);
        } else {
            QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect config file"});
            QCOMPARE(device.CommandsSoFar(), QStringList{});
            QCOMPARE(device.Config(), before);
        }
        VerifyIdle();
    }

    // Empty lines are skipped; the others go out in order with their numbers.
    void uploadSkipsEmptyLines()
    {
        Lines lines = SampleConfig();
        lines[5] = "";
        lines[0] = "first";
        lines[129] = "last,1";
        WriteBytes(Path("up.kvx"), Joined(lines, "\r\n"));
        Device device;
        QVERIFY(device.Open());
        TestDialogs().fileNames = QStringList{Path("up.kvx")};
        Upload();
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Messages().size(), 1, MustHappenWithin);
        const QStringList sent = device.CommandsSoFar();
        QCOMPARE(sent.size(), 129);
        QCOMPARE(sent.first(), QStringLiteral("c0,first~"));
        QCOMPARE(sent[4], QStringLiteral("c4,") + QString::fromLatin1(lines[4]) + "~");
        QCOMPARE(sent[5], QStringLiteral("c6,") + QString::fromLatin1(lines[6]) + "~");
        QCOMPARE(sent.last(), QStringLiteral("c129,last,1~"));
        QCOMPARE(sent, UploadCommands(lines));
    }

    void unreadableFileSendsNothing()
    {
        Device device;
        QVERIFY(device.Open());
        Form1->ConfigLines = {"old"};
        TestDialogs().fileNames = QStringList{Path("missing.kvx")};
        Upload();
        QCOMPARE(TestDialogs().Errors(),
                 QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(Path("missing.kvx"))});
        QVERIFY(Form1->ConfigLines.isEmpty());
        QCOMPARE(device.CommandsSoFar(), QStringList{});
        VerifyIdle();
    }

    void cancelledDialogs()
    {
        Device device;
        QVERIFY(device.Open());
        Form1->ConfigLines = {"old"};
        Upload(); // the open dialog is cancelled
        QCOMPARE(TestDialogs().shown.size(), 1);
        QCOMPARE(TestDialogs().shown[0].kind, QStringLiteral("open"));
        QVERIFY(Form1->ConfigLines.isEmpty());
        VerifyIdle();

        TestDialogs().Clear();
        Download();
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().shown.size(), 1, MustHappenWithin); // the save dialog is cancelled
        QCOMPARE(TestDialogs().shown[0].kind, QStringLiteral("save"));
        QCOMPARE(Form1->ConfigLines.size(), 130);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{});
        VerifyIdle();
        QCOMPARE(device.CommandsSoFar(), QStringList{"z~"});
    }

    // Both dialogs list configuration files and each offers the name last chosen in it.
    void dialogsOfferTheirLastName()
    {
        TestDialogs().fileNames = QStringList{Path("first.kvx")};
        Receive("x~");
        Upload(); // cancelled
        TestDialogs().fileNames = QStringList{Path("second.kvx")};
        Upload(); // missing: an error, the name is still the last chosen
        Receive("x~");    // cancelled: the name stays
        Upload();
        const QList<FakeDialogs::Shown>& shown = TestDialogs().shown;
        QStringList offered;
        for (const FakeDialogs::Shown& s : shown) {
            if (s.kind == "error")
                continue;
            QCOMPARE(s.options.filter, QStringLiteral("KOVA Config File (*.kvx)"));
            QCOMPARE(s.options.defaultSuffix, QStringLiteral("kvx"));
            offered.append(s.kind + " " + QFileInfo(s.options.initialFile).fileName());
        }
        QCOMPARE(offered, (QStringList{"save ", "open ", "open ", "save first.kvx", "open second.kvx"}));
    }

    // Closing replies act whether or not a transfer runs.
    void closingRepliesOutsideATransfer()
    {
        PtyPeer device; // the timers run again on an open link only
        QVERIFY(OpenMainPort(device.Port()));
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Form1->ConfigLines = {"kept,1", ""};
        TestDialogs().fileNames = QStringList{Path("out.kvx")};
        Receive("x~");
        QCOMPARE(FileBytes(Path("out.kvx")), QByteArray("kept,1\r\n\r\n"));
        VerifyIdle();

        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Receive("cignored~");
        QCOMPARE(TestDialogs().Messages(), QStringList{"The configuration file is loaded successfully."});
        VerifyIdle();
    }

    // A failed write is reported, then the timers run again; nothing of the
    // download is lost from the line list.
    void failedSaveStillRestartsTheTimers()
    {
        PtyPeer device; // the timers run again on an open link only
        QVERIFY(OpenMainPort(device.Port()));
        bool timersWhileShown = true;
        TestDialogs().whileShown = [&](const FakeDialogs::Shown& s) {
            if (s.kind == "error")
                timersWhileShown = TimersRunning();
        };
        const QString bad = Path("no/such/folder/out.kvx");
        TestDialogs().fileNames = QStringList{bad};
        Download();
        Receive("za,b~z~zc~xdone~");
        QCOMPARE(TestDialogs().Errors().size(), 1);
        QVERIFY(TestDialogs().Errors()[0].startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(bad)));
        QVERIFY(!timersWhileShown);
        VerifyIdle();
        QCOMPARE(Form1->ConfigLines, (Lines{"a,b", "", "c"}));
    }

    // On a full disk the download's file is not replaced by a broken one,
    // and the failure is told.
    void downloadOnAFullDisk()
    {
        PtyPeer device; // the timers run again on an open link only
        QVERIFY(OpenMainPort(device.Port()));
        const QString path = Path("good.kvx");
        const QByteArray good = Joined(SampleConfig(), "\r\n").left(600);
        WriteBytes(path, good);
        TestDialogs().fileNames = QStringList{path};
        Download();
        Lines lines = SampleConfig();
        QByteArray replies;
        for (const QByteArray& line : lines)
            replies += "z" + line + "~";
        {
            const FileSizeLimit full(1024);
            Receive(replies + "x~");
        }
        QCOMPARE(TestDialogs().Errors().size(), 1);
        QVERIFY2(TestDialogs().Errors()[0].startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)),
                 qPrintable(TestDialogs().Errors()[0]));
        QCOMPARE(FileBytes(path), good);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"good.kvx"});
        VerifyIdle();
    }

    // A transfer whose closing reply never comes ends 10 s after the last
    // configuration reply as a cancelled one.
    void transferWithoutClosingReply_data()
    {
        QTest::addColumn<bool>("upload");
        QTest::newRow("download") << false;
        QTest::newRow("upload") << true;
    }
    void transferWithoutClosingReply()
    {
        QFETCH(bool, upload);
        Device device;
        QVERIFY(device.Open({"--no-close"}));
        if (upload) {
            WriteBytes(Path("up.kvx"), Joined(SampleConfig(), "\r\n"));
            TestDialogs().fileNames = QStringList{Path("up.kvx")};
            Upload();
        } else {
            Download();
        }
        // The watch is ticked by hand only: its own ticks would judge the
        // time the machine took between two lines.
        const HeldTimers held{Form1->ConfigWatch};
        if (!upload)
            QTRY_COMPARE_WITH_TIMEOUT(Form1->ConfigLines.size(), 130, MustHappenWithin);
        const char* note = upload ? "Uploading" : "Downloading";
        // The clock is set by the last configuration reply (or the start),
        // however long the machine took since.
        const auto sinceLastReply = [](qint64 ms) { Clock::Advance(Form1->ConfigReplyTime + ms - Clock::Now()); };
        sinceLastReply(Form1->ConfigWatchLimit - 1000);
        Form1->ConfigWatch->Tick();
        VerifyTransferring(note);
        if (!upload) {
            Receive("zlate~"); // a line keeps the download alive
            sinceLastReply(Form1->ConfigWatchLimit - 1000);
            Form1->ConfigWatch->Tick();
            VerifyTransferring(note);
        }
        QVERIFY(TestDialogs().shown.size() == (upload ? 1 : 0));
        sinceLastReply(Form1->ConfigWatchLimit + 100);
        const qint64 ended = Clock::Now();
        Form1->ConfigWatch->Tick();
        QCOMPARE(TestDialogs().Messages(), QStringList{"KOVA did not finish the configuration transfer."});
        VerifyIdle();
        QVERIFY(Form1->LastReplyTime >= ended); // the liveness watch starts afresh
    }
};

KOVA_TEST(ConfigFileTest)
KOVA_TEST(ConfigTransferTest)
#include "test_config.moc"
