// The firmware update: the carried files, the image's stored form, the random
// names, the programmer's command line and process, and the update window's
// whole run with its failures.
#include "app/Unit1.h"
#include "firmware/CarriedImage.h"
#include "firmware/Unit15.h"
#include "map/Unit4.h"
#include "support/FakeDialogs.h"
#include "support/HeldTimers.h"
#include "support/LinkFixture.h"
#include "support/PtyPeer.h"
#include "support/SimProcess.h"
#include "support/TestMain.h"
#include "toolkit/Clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    file.write(content);
}

// A made-up Intel HEX image of the given number of data records and the end
// record; no device ever sees it.
QStringList MadeUpImage(int records)
{
    QStringList lines;
    for (int r = 0; r < records; ++r) {
        QByteArray record;
        record.append(char(16)).append(char((r * 16) >> 8)).append(char((r * 16) & 0xFF)).append('\0');
        for (int i = 0; i < 16; ++i)
            record.append(char((r * 7 + i * 13) & 0xFF));
        int sum = 0;
        for (char c : record)
            sum += quint8(c);
        record.append(char((-sum) & 0xFF));
        lines.append(QLatin1Char(':') + QString::fromLatin1(record.toHex().toUpper()));
    }
    lines.append(QStringLiteral(":00000001FF"));
    return lines;
}

QByteArray JoinCrLf(const QStringList& lines)
{
    QByteArray text;
    for (const QString& line : lines)
        text += line.toLatin1() + "\r\n";
    return text;
}

QStringList Entries(const QString& folder, const QStringList& filters = {})
{
    QStringList names
        = QDir(folder).entryList(filters, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

// Everything in a folder, its subfolders included: each entry's name with
// the target of a link, the content of a file, and the mode bits.
QStringList State(const QString& folder)
{
    QStringList state;
    for (const QString& name : Entries(folder)) {
        const QString path = folder + "/" + name;
        const QFileInfo info(path);
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        QString line = name + QStringLiteral(" %1").arg(st.st_mode, 0, 8);
        if (info.isSymLink())
            state << line + " -> " + info.symLinkTarget();
        else if (info.isDir()) {
            state << line + "/";
            for (const QString& inner : State(path))
                state << name + "/" + inner;
        } else
            state << line + " " + QString::fromLatin1(ReadAll(path).toHex());
    }
    return state;
}

// The permission bits of an entry, the link itself for a link.
int Mode(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The flash content an image of records at their addresses gives, on a chip
// that was erased before.
QByteArray FlashOf(const QStringList& image, int size)
{
    QByteArray flash(size, '\xff');
    for (const QString& line : image) {
        const QByteArray record = QByteArray::fromHex(line.mid(1).toLatin1());
        if (record.size() > 4 && record[3] == 0)
            flash.replace((quint8(record[1]) << 8) | quint8(record[2]), quint8(record[0]), record.mid(4, quint8(record[0])));
    }
    return flash;
}
} // namespace

class FirmwareRulesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void carriedFilesHoldThePrefixAndTheWholeFile()
    {
        const QByteArray prefix = ResourcePrefix();
        QCOMPARE(prefix.size(), 56);
        QVERIFY(prefix.startsWith("BM") && prefix.endsWith("\r\n"));
        QCOMPARE(quint8(prefix[2]) + 256 * quint8(prefix[3]), 824);
        const QString avrdude = QStandardPaths::findExecutable(QStringLiteral("avrdude"));
        QVERIFY(!avrdude.isEmpty());
        QCOMPARE(ReadAll(":/Images/BBHELP"), prefix + ReadAll(avrdude));
        QCOMPARE(ReadAll(":/Images/BBOK"), prefix + ReadAll("/etc/avrdude.conf"));
        QCOMPARE(ReadAll(":/Images/BBCLOSE"), prefix);
    }

    void stripResourcePrefix_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("prefix only") << 56;
        QTest::newRow("one unit") << 58;
        QTest::newRow("odd size kept whole") << 57;
        QTest::newRow("a file") << 56 + 5000;
        QTest::newRow("shorter than the prefix") << 10;
    }
    void stripResourcePrefix()
    {
        QFETCH(int, size);
        QByteArray content;
        for (int i = 0; i < size; ++i)
            content.append(char(i * 31 + 7));
        const QString src = dir.filePath("carried xc"), dst = dir.filePath("carried.tmp");
        WriteFile(src, content);
        StripResourcePrefix(src, dst);
        QVERIFY(!QFile::exists(src));
        QCOMPARE(ReadAll(dst), content.mid(56));
        QCOMPARE(Mode(dst), 0600);
        QFile::remove(dst);
    }

    void stripResourcePrefixFailures()
    {
        // No source: nothing is written.
        const QString dst = dir.filePath("none.tmp");
        try {
            StripResourcePrefix(dir.filePath("missing"), dst);
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("File not found"));
        }
        QVERIFY(!QFile::exists(dst));
        // No target folder: the source stays.
        const QString src = dir.filePath("kept");
        WriteFile(src, QByteArray(60, 'x'));
        QVERIFY_THROWS_EXCEPTION(EInOutError, StripResourcePrefix(src, dir.filePath("no folder/x.tmp")));
        QVERIFY(QFile::exists(src));
    }

    // The update's files are only ever created new: whatever already lies
    // under the name is neither followed, nor replaced, nor removed.
    void filesAreCreatedNew_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QString>("error");
        const QString exists = "Cannot create file \"%1\". File exists";
        QTest::newRow("carried: link to a file") << "link" << false << exists;
        QTest::newRow("carried: link to nothing") << "dangling" << false << exists;
        QTest::newRow("carried: folder") << "folder" << false << exists;
        QTest::newRow("carried: file") << "file" << false << exists;
        QTest::newRow("stripped: link to a file") << "link" << true << "I/O error 17";
        QTest::newRow("stripped: link to nothing") << "dangling" << true << "I/O error 17";
        QTest::newRow("stripped: folder") << "folder" << true << "I/O error 17";
    }
    void filesAreCreatedNew()
    {
        QFETCH(QString, planted);
        QFETCH(bool, strip);
        QFETCH(QString, error);
        QTemporaryDir place;
        const QString victim = place.filePath("victim"), path = place.filePath("avrdude.conf");
        WriteFile(victim, "the victim's own content");
        if (planted == "link")
            QVERIFY(QFile::link(victim, path));
        else if (planted == "dangling")
            QVERIFY(QFile::link(place.filePath("not yet"), path));
        else if (planted == "folder")
            QVERIFY(QDir().mkpath(path));
        else
            WriteFile(path, "older");
        const QStringList before = State(place.path());
        const QString src = dir.filePath("carried avrdude.con");
        WriteFile(src, ResourcePrefix() + "conf");
        try {
            if (strip)
                StripResourcePrefix(src, path);
            else
                WriteCarriedResource("BBOK", path);
            QFAIL("no error");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), error.contains("%1") ? error.arg(path) : error);
        }
        QCOMPARE(State(place.path()), before);
        QVERIFY(QFile::exists(src));
        QVERIFY(!QFile::exists(place.filePath("not yet")));
    }

    void unscrambleKeepsLinesAndHeads_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("past the ranges") << 40;
        QTest::newRow("ranges only") << 32;
        QTest::newRow("cut in a range") << 10;
        QTest::newRow("one line") << 1;
        QTest::newRow("empty") << 0;
    }
    void unscrambleKeepsLinesAndHeads()
    {
        QFETCH(int, count);
        QStringList stored;
        for (int i = 0; i < count; ++i)
            stored.append(QStringLiteral("H%1-head|tail of %1").arg(i, 2, 10, QLatin1Char('0')));
        const QStringList image = UnscrambleFirmwareImage(stored);
        QCOMPARE(image.size(), stored.size());
        if (count < 40)
            return;
        // Range bounds: [0,6) [6,13) [13,21) [21,26) [26,32), the rest.
        auto exchanged = [&](int at, int line, int mirror) {
            QCOMPARE(image[at], stored[line].left(9) + stored[mirror].mid(9));
        };
        for (int i = 0; i < 6; ++i)
            exchanged(i, i, 5 - i);
        for (int i = 0; i < 8; ++i)
            QCOMPARE(image[6 + i], stored[13 + i]);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(image[14 + i], stored[6 + i]);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(image[21 + i], stored[26 + i]);
        for (int i = 0; i < 5; ++i)
            exchanged(27 + i, 21 + i, 25 - i);
        QCOMPARE(image.mid(32), stored.mid(32));
    }

    void unscrambleLinesShorterThanTheHead()
    {
        QStringList stored(40, QStringLiteral("abcdefghijkl"));
        stored[0] = QStringLiteral(":0");
        stored[5] = QStringLiteral(":00000001FF");
        const QStringList image = UnscrambleFirmwareImage(stored);
        QCOMPARE(image.size(), 40);
        QCOMPARE(image[0], QStringLiteral(":0FF"));
        QCOMPARE(image[5], QStringLiteral(":00000001"));
    }

    void storedImageIsUndoneExactly()
    {
        for (int records : {32, 33, 120}) {
            const QStringList image = MadeUpImage(records);
            const QStringList stored = ScrambleFirmwareImage(image);
            QCOMPARE(stored.size(), image.size());
            QVERIFY(stored != image);
            QCOMPARE(UnscrambleFirmwareImage(stored), image);
        }
    }

    void randomName_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("expected");
        QTest::newRow("16") << 16 << 16;
        QTest::newRow("all") << 62 << 62;
        QTest::newRow("63") << 63 << 61;
        QTest::newRow("far above") << 500 << 61;
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("negative") << -3 << 0;
    }
    void randomName()
    {
        QFETCH(int, length);
        QFETCH(int, expected);
        QCOMPARE(NameAlphabet.size(), 62);
        const QString name = Form1->RandomName(length);
        QCOMPARE(name.size(), expected);
        QSet<QChar> seen;
        for (QChar c : name) {
            QVERIFY(NameAlphabet.contains(c));
            seen.insert(c);
        }
        QCOMPARE(seen.size(), expected);
    }

    void argumentsWithinTheLimit_data()
    {
        const QStringList whole = ProgrammerArguments("N.tmp", "/dev/ttyUSB0");
        // Up to the port: '"/x" -C avrdude.conf -c stk500 -p m328p -U flash:w:N.tmp -P ' holds 60 characters.
        const QStringList head = whole.mid(0, 9);
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("as listed") << "/tmp/Prog.tmp" << "/dev/ttyUSB0" << whole;
        QTest::newRow("blank and quote in the port")
            << "/x" << "/dev/serial/by-id/usb-KOVA \"A\" 1" << head + QStringList{"/dev/serial/by-id/usb-KOVA \"A\" 1", "-b", "57600"};
        QTest::newRow("255 exactly") << "/x" << QString(186, 'p') << head + QStringList{QString(186, 'p'), "-b", "57600"};
        QTest::newRow("cut in the last") << "/x" << QString(188, 'p') << head + QStringList{QString(188, 'p'), "-b", "576"};
        QTest::newRow("cut at a blank") << "/x" << QString(192, 'p') << head + QStringList{QString(192, 'p'), "-b"};
        QTest::newRow("cut after a blank") << "/x" << QString(191, 'p') << head + QStringList{QString(191, 'p'), "-b"};
        QTest::newRow("cut in the port") << "/x" << QString(300, 'p') << head + QStringList{QString(195, 'p')};
        QTest::newRow("path leaves the configuration only")
            << "/" + QString(236, 'e') << "/dev/ttyS0" << QStringList{"-C", "avrdude.conf"};
        QTest::newRow("path cuts the configuration") << "/" + QString(237, 'e') << "/dev/ttyS0" << QStringList{"-C", "avrdude.con"};
        QTest::newRow("path fills the line") << "/" + QString(251, 'e') << "/dev/ttyS0" << QStringList{};
        QTest::newRow("path leaves one character") << "/" + QString(250, 'e') << "/dev/ttyS0" << QStringList{"-"};
    }
    void argumentsWithinTheLimit()
    {
        QFETCH(QString, exe);
        QFETCH(QString, port);
        QFETCH(QStringList, arguments);
        const QStringList whole = ProgrammerArguments("N.tmp", port);
        QCOMPARE(whole.size(), 12);
        QCOMPARE(ArgumentsWithinLimit(exe, whole), arguments);
        // What is kept is the joined line's first 255 characters.
        const QString line = "\"" + exe + "\" " + whole.join(' ');
        QCOMPARE(("\"" + exe + "\" " + arguments.join(' ')).trimmed(), line.left(255).trimmed());
    }

    void launchAndOutcome_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("ends well") << QByteArray("exit 0") << "Firmware has been successfully updated!\rYour version of the firmware: 1.5";
        QTest::newRow("ends with an error") << QByteArray("exit 3") << "Firmware update failed.\rThe programmer ended with code 3.";
        QTest::newRow("killed") << QByteArray("kill -9 $$") << "Firmware update failed.\rThe programmer did not end normally.";
    }
    void launchAndOutcome()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, outcome);
        // A folder with blanks: the quoted path reaches the process whole.
        const QString folder = dir.filePath("a folder with blanks");
        QVERIFY(QDir().mkpath(folder));
        const QString exe = folder + "/Prog ram.tmp", record = dir.filePath("record.txt");
        QFile::remove(record);
        WriteFile(exe, "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } > '" + record.toUtf8() + "'\n" + script + "\n");
        QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess process;
        // A port with a blank and a quote stays one argument.
        QVERIFY(LaunchProcess(process, exe, ProgrammerArguments("Img.tmp", "/dev/tty \"S3\"")));
        QTRY_VERIFY_WITH_TIMEOUT(!IsProcessRunning(process), MustHappenWithin);
        QCOMPARE(QString::fromUtf8(ReadAll(record)).split('\n'),
                 (QStringList{QDir(folder).canonicalPath(), "-C", "avrdude.conf", "-c", "stk500", "-p", "m328p", "-U",
                              "flash:w:Img.tmp", "-P", "/dev/tty \"S3\"", "-b", "57600", ""}));
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German)); // the version is written with "." all the same
        QCOMPARE(ProgrammerOutcome(process, 1.5), outcome);
        QLocale::setDefault(saved);
    }

    void launchFailures()
    {
        QProcess missing;
        QVERIFY(!LaunchProcess(missing, dir.filePath("no such programmer"), {"-c", "stk500"}));
        QVERIFY(!IsProcessRunning(missing));
        QCOMPARE(ProgrammerOutcome(missing, 1.5), QStringLiteral("Firmware update failed.\rThe programmer could not be started."));

        const QString junk = dir.filePath("junk.tmp");
        WriteFile(junk, "\x7f" "ELF, but no program");
        QFile::setPermissions(junk, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess notAProgram;
        QVERIFY(!LaunchProcess(notAProgram, junk, {"-c", "stk500"}));
        QCOMPARE(ProgrammerOutcome(notAProgram, 1.5), QStringLiteral("Firmware update failed.\rThe programmer could not be started."));

        // A path the command line cannot hold quoted starts nothing, not
        // even what lies at the path cut to the line.
        const QString folder = dir.filePath(QString(200, 'f'));
        QVERIFY(QDir().mkpath(folder));
        const QString cut = (folder + "/" + QString(60, 'e')).left(254), marker = dir.filePath("cut path ran");
        WriteFile(cut, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(cut, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcess tooLong;
        QVERIFY(!LaunchProcess(tooLong, folder + "/" + QString(60, 'e'), {"-c", "stk500"}));
        QVERIFY(!QFile::exists(marker));
    }
};

class FirmwareUpdateTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SimProcess> sim; // made while the temporary folder is still the usual one
    QString temp;                    // the temporary folder the update writes to, the test's own
    QStringList found;               // that folder as the update found it
    QMap<QString, QString> carried;  // carried resources read from test files instead
    QByteArray savedTmpDir;
    QString base; // where the test's own folders are made
    // The tests tick these by hand: the greeting and its time-out, the
    // update's start tick and its watch.
    std::unique_ptr<HeldTimers> held;
    std::function<QString(const QString&)> savedPath;
    const QStringList image = MadeUpImage(60);

    // A carried resource of the test's own: the prefix and the content.
    void Carry(const QString& name, const QByteArray& content)
    {
        const QString path = dir->filePath("carried " + name);
        WriteFile(path, ResourcePrefix() + content);
        carried[name] = path;
    }
    // A stand-in programmer: records its folder, the files beside it and its
    // arguments, then waits for the test's word and ends with the given code.
    void CarryProgrammer(const QString& exitCommand)
    {
        Carry("BBHELP", "#!/bin/sh\n{ pwd; ls; echo --; for a in \"$@\"; do echo \"$a\"; done; } > '"
                            + dir->filePath("record.txt").toUtf8() + "'\nwhile [ ! -e '" + dir->filePath("go").toUtf8()
                            + "' ]; do sleep 0.02; done\n" + exitCommand.toUtf8() + "\n");
    }
    // Starts the simulated device with its bootloader, its flash dumped to flash.bin.
    bool StartBootloader(const QStringList& more = {})
    {
        return sim->Start(QStringList{"--bootloader", "--version", "1.4", "--flash-out", dir->filePath("flash.bin")}
                          + more);
    }
    // As the greeting's offer opens the update.
    void StartUpdate(const QString& port)
    {
        Form1->ComboBox1->clear();
        Form1->ComboBox1->addItem(port);
        Form1->UpdateUnderWay = true;
        Form1->setEnabled(false);
        Form15->sGauge1->setValue(0);
        Form15->show();
    }
    // Ticks the watch until it ends the run, the way its timer would.
    bool WatchToTheEnd(int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            QTest::qWait(20);
            if (!Form15->Timer2->isEnabled())
                break;
            Form15->Timer2->Tick();
            if (Form15->sGauge1->value() > 97 && Form15->Timer2->isEnabled())
                return false;
        }
        return !Form15->Timer2->isEnabled();
    }
    void VerifyGivenBack()
    {
        QVERIFY(Form1->isEnabled());
        // The window is enabled again, the link is not: the menus stay disabled
        // and nothing opens the port.
        QVERIFY(MainWindowDisconnected());
        QVERIFY(!Form1->ToolButton1->isEnabled() && !Form1->ToolButton2->isEnabled());
        QVERIFY(Form15->isHidden());
        QVERIFY(!Form15->Timer1->isEnabled() && !Form15->Timer2->isEnabled());
        QCOMPARE(Form15->windowTitle(), QStringLiteral("Firmware update..."));
        QVERIFY(Form15->TempFolder().isEmpty());
        QCOMPARE(State(temp), found);
    }
    void ResetWindows()
    {
        TestDialogs().Clear();
        Form15->hide();
        Form15->Timer2->setEnabled(false);
        Form1->UpdateUnderWay = false;
        Form1->setEnabled(true);
        Form1->hide();
        Form4->hide();
    }
    // Makes the update's temporary folder a new one of the test's own, this
    // many characters long.
    void TemporaryFolderOfLength(int length)
    {
        const QString folder = dir->path() + "/" + QString(length - dir->path().size() - 1, 'l');
        QCOMPARE(folder.size(), length);
        QVERIFY(QDir().mkpath(folder));
        temp = folder + "/";
        qputenv("TMPDIR", folder.toUtf8());
    }

private slots:
    void initTestCase()
    {
        savedTmpDir = qgetenv("TMPDIR");
        base = QDir::tempPath();
        savedPath = CarriedResourcePath;
        CarriedResourcePath = [this](const QString& name) {
            return carried.contains(name) ? carried[name] : savedPath(name);
        };
    }
    void cleanupTestCase()
    {
        CarriedResourcePath = savedPath;
        qputenv("TMPDIR", savedTmpDir);
    }
    void init()
    {
        ResetWindows();
        held = std::make_unique<HeldTimers>(
            std::initializer_list<TTimer*>{Form1->Timer1, Form1->Timer2, Form15->Timer1, Form15->Timer2});
        qputenv("TMPDIR", savedTmpDir);
        sim = std::make_unique<SimProcess>();
        dir = std::make_unique<QTemporaryDir>(base + "/kova-firmware-XXXXXX");
        // The update's temporary folder is one of the test's own, so that
        // nothing else writes there while the test looks.
        temp = dir->filePath("temp folder");
        QVERIFY(QDir().mkpath(temp));
        temp = QDir(temp).canonicalPath() + "/";
        qputenv("TMPDIR", temp.toUtf8());
        found = State(temp);
        carried.clear();
        Carry("BBNO", JoinCrLf(ScrambleFirmwareImage(image)));
    }
    void cleanup()
    {
        WriteFile(dir->filePath("go"), ""); // a stand-in programmer still waiting ends
        if (Form15->Programmer)
            Form15->Programmer->waitForFinished(MustHappenWithin);
        CloseMainPort();
        StopMainTimers();
        sim.reset();
        ResetWindows();
        held.reset();
    }

    void window()
    {
        QCOMPARE(Form15->windowTitle(), QStringLiteral("Firmware update..."));
        QCOMPARE(Form15->size(), QSize(327, 205));
        const Qt::WindowFlags flags = Form15->windowFlags();
        QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                           | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(Form15->Label3->text(), QStringLiteral(" (if your antivirus software is prohibited)"));
        QCOMPARE(Form15->sLabel1->font().pixelSize(), 16);
        for (QLabel* label : Form15->findChildren<QLabel*>())
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->width(), qPrintable(label->text()));
        QCOMPARE(Form15->Memo1->width(), 1000);
        QCOMPARE(Form15->Memo2->width(), 1000);
        StartUpdate("/dev/ttyS0");
        QVERIFY(Form15->Memo1->isHidden() && Form15->Memo2->isHidden());
        // No close box, and a close request changes nothing.
        QVERIFY(!Form15->close());
        QVERIFY(Form15->isVisible());
        // One start tick for each showing, 1000 ms after it.
        QVERIFY(Form15->Timer1->isEnabled());
        QCOMPARE(Form15->Timer1->interval(), 1000);
        Form15->hide();
        QVERIFY(!Form15->Timer1->isEnabled());
    }

    void wholeRun()
    {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        CarryProgrammer("exit 0");
        StartUpdate("/dev/ttyUSB1");
        Form15->Timer1->Tick();
        QVERIFY(!Form15->Timer1->isEnabled());
        QVERIFY(Form15->Timer2->isEnabled());
        QVERIFY(!Form1->isEnabled());
        QCOMPARE(Form15->windowTitle(), QStringLiteral("Firmware update..."));
        const int start = Form15->sGauge1->value();
        QVERIFY2(start >= 9 && start <= 61, qPrintable(QString::number(start)));

        // The four files are in place in a folder of the update's own inside
        // the temporary folder, the interim ones gone.
        const QString folder = Form15->TempFolder();
        QCOMPARE(Entries(temp), QStringList{QDir(folder).dirName()});
        QCOMPARE(QFileInfo(folder).canonicalFilePath() + "/", folder);
        QVERIFY(folder.startsWith(temp));
        const QString imageName = Form1->FirmwareTempName + ".tmp", programName = Form1->ProgrammerTempName + ".tmp";
        QCOMPARE(Form1->FirmwareTempName.size(), 16);
        QCOMPARE(Form1->ProgrammerTempName.size(), 16);
        QStringList expected{imageName, programName, "avrdude.conf", "libusb0.dll"};
        expected.sort();
        QCOMPARE(Entries(folder), expected);
        QCOMPARE(ReadAll(folder + imageName), JoinCrLf(image));
        QCOMPARE(ReadAll(folder + "avrdude.conf"), ReadAll("/etc/avrdude.conf"));
        QCOMPARE(ReadAll(folder + "libusb0.dll"), QByteArray());
        QVERIFY(Form1->FirmwareTempName != Form1->ProgrammerTempName);

        // While the programmer runs nothing of the update is open to other users.
        QCOMPARE(Mode(folder), 0700);
        QCOMPARE(Mode(folder + imageName), 0600);
        QCOMPARE(Mode(folder + programName), 0700);
        QCOMPARE(Mode(folder + "avrdude.conf"), 0600);
        QCOMPARE(Mode(folder + "libusb0.dll"), 0600);

        // The programmer runs in that folder with the port as listed.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath("record.txt")), MustHappenWithin);
        QTRY_VERIFY_WITH_TIMEOUT(ReadAll(dir->filePath("record.txt")).endsWith("57600\n"), MustHappenWithin);
        QStringList record = QString::fromUtf8(ReadAll(dir->filePath("record.txt"))).split('\n');
        QCOMPARE(record.takeFirst() + "/", folder);
        const QStringList beside = record.mid(0, record.indexOf("--"));
        QCOMPARE(beside, expected);
        QCOMPARE(record.mid(beside.size() + 1),
                 (QStringList{"-C", "avrdude.conf", "-c", "stk500", "-p", "m328p", "-U", "flash:w:" + imageName, "-P",
                              "/dev/ttyUSB1", "-b", "57600", ""}));

        // While it runs the gauge climbs to 92..97 and stands there.
        for (int i = 0; i < 100; ++i) {
            Form15->Timer2->Tick();
            QVERIFY(Form15->sGauge1->value() <= 97);
        }
        QVERIFY(Form15->sGauge1->value() >= 92);
        QVERIFY(Form15->Timer2->isEnabled() && Form15->isVisible() && !Form1->isEnabled());
        QVERIFY(TestDialogs().shown.isEmpty());

        WriteFile(dir->filePath("go"), "");
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        QLocale::setDefault(saved);
        QCOMPARE(Form15->sGauge1->value(), 100);
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"Firmware has been successfully updated!\rYour version of the firmware: 1.5"});
        QVERIFY(TestDialogs().Errors().isEmpty());

        // The next update draws new names, has a new folder and starts from its own showing.
        const QString first = Form1->FirmwareTempName;
        TestDialogs().Clear();
        StartUpdate("/dev/ttyUSB1");
        QVERIFY(Form15->Timer1->isEnabled());
        Form15->Timer1->Tick();
        QVERIFY(Form1->FirmwareTempName != first);
        QVERIFY(Form15->TempFolder() != folder);
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
    }

    void programmerFailures_data()
    {
        QTest::addColumn<QString>("exitCommand");
        QTest::addColumn<QString>("message");
        QTest::newRow("error") << "exit 2" << "Firmware update failed.\rThe programmer ended with code 2.";
        QTest::newRow("killed") << "kill -9 $$" << "Firmware update failed.\rThe programmer did not end normally.";
        // What a crash leaves in its working folder goes with the folder.
        QTest::newRow("crashed, leaving a core") << "umask 077; head -c 100000 /dev/zero > core; kill -SEGV $$"
                                                 << "Firmware update failed.\rThe programmer did not end normally.";
        QTest::newRow("no program") << QString() << "Firmware update failed.\rThe programmer could not be started.";
    }
    void programmerFailures()
    {
        QFETCH(QString, exitCommand);
        QFETCH(QString, message);
        if (exitCommand.isEmpty())
            Carry("BBHELP", "\x7f" "ELF, but no program");
        else
            CarryProgrammer(exitCommand);
        WriteFile(dir->filePath("go"), "");
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        QVERIFY(Form15->Timer2->isEnabled());
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(), QStringList{message});
    }

    void hidingTheWindowRemovesNothing()
    {
        CarryProgrammer("exit 0");
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        const QString folder = Form15->TempFolder();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath("record.txt")), MustHappenWithin);
        Form15->hide();
        Form15->Timer2->Tick();
        QCOMPARE(Entries(folder).size(), 4);
        WriteFile(dir->filePath("go"), "");
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"Firmware has been successfully updated!\rYour version of the firmware: 1.5"});
    }

    void startTickFailures_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("tmpDir"); // what TMPDIR names, in the test's folder
        QTest::addColumn<QString>("error");
        QTest::newRow("no image") << "BBNO" << QString() << "Resource BBNO not found.";
        QTest::newRow("no programmer") << "BBHELP" << QString() << "Resource BBHELP not found.";
        QTest::newRow("no configuration") << "BBOK" << QString() << "Resource BBOK not found.";
        QTest::newRow("no library") << "BBCLOSE" << QString() << "Resource BBCLOSE not found.";
        QTest::newRow("folder cannot be made") << QString() << "a file"
                                               << "Cannot create file \"%1/kova-update-XXXXXX\". Not a directory.";
        QTest::newRow("no temporary folder")
            << QString() << "missing/folder" << "Cannot create file \"%1/kova-update-XXXXXX\". No such file or directory.";
    }
    void startTickFailures()
    {
        QFETCH(QString, missing);
        QFETCH(QString, tmpDir);
        QFETCH(QString, error);
        CarryProgrammer("exit 0");
        if (!missing.isEmpty())
            carried[missing] = dir->filePath("nothing here");
        const QString named = dir->filePath(tmpDir);
        if (tmpDir == "a file")
            WriteFile(named, "");
        if (!tmpDir.isEmpty())
            qputenv("TMPDIR", named.toUtf8());
        found = State(dir->path());
        // As root nothing may land in the root folder either.
        const QStringList rootBefore = Entries("/", {"kova-update-*"});
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        QCOMPARE(TestDialogs().Errors(), QStringList{tmpDir.isEmpty() ? error : error.arg(named)});
        QVERIFY(!QFile::exists(dir->filePath("record.txt")));
        temp = dir->path();
        VerifyGivenBack();
        QCOMPARE(Entries("/", {"kova-update-*"}), rootBefore);
        // The window can be shown again, and then ticks again.
        StartUpdate("/dev/ttyUSB0");
        QVERIFY(Form15->Timer1->isEnabled());
    }

    // The whole update as a user meets it: the device greets with old
    // firmware, the user agrees, and the real programmer writes the image
    // into the simulated device's bootloader, or is refused there.
    void wholeUpdateAgainstTheBootloader_data()
    {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<QString>("message");
        QTest::newRow("flashed") << false << "Firmware has been successfully updated!\rYour version of the firmware: 1.5";
        QTest::newRow("refused") << true << "Firmware update failed.\rThe programmer ended with code 1.";
    }
    void wholeUpdateAgainstTheBootloader()
    {
        QFETCH(bool, refuse);
        QFETCH(QString, message);
        QVERIFY(StartBootloader(refuse ? QStringList{"--refuse-programming"} : QStringList{}));
        const QByteArray old = ReadAll(dir->filePath("flash.bin"));
        QCOMPARE(old.size(), 32 * 1024);
        StopMainTimers();
        Form1->ComboBox1->clear();
        Form1->ComboBox1->addItem(sim->Port());
        TestDialogs().answers = {true};
        Form1->Button1Click();
        Form1->Timer1->Tick();
        QTRY_VERIFY_WITH_TIMEOUT(Form15->isVisible(), MustHappenWithin);
        QCOMPARE(TestDialogs().Texts("question").size(), 1);
        QVERIFY(!Form1->CommPortDriver1->IsPortOpen() && !Form1->isEnabled());
        Form15->Timer1->Tick();
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(), QStringList{message});
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(ReadAll(dir->filePath("flash.bin")), refuse ? old : FlashOf(image, 32 * 1024));

        // The tool goes on: the same port connects again and the device greets.
        TestDialogs().Clear();
        Form1->Button1Click();
        Form1->Timer1->Tick();
        QTRY_COMPARE_WITH_TIMEOUT(TestDialogs().Texts("question").size(), 1, MustHappenWithin);
        QVERIFY(Form1->isEnabled() && Form15->isHidden());
        QVERIFY(TestDialogs().Messages().value(0).endsWith("You current version: 1.4"));
    }

    // Entries planted in the temporary folder under the fixed names are
    // neither followed nor in the way.
    void plantedEntries_data()
    {
        QTest::addColumn<QString>("folderAt");
        QTest::newRow("folder at avrdude.con") << "avrdude.con";
        QTest::newRow("folder at libusb0.dll") << "libusb0.dll";
    }
    void plantedEntries()
    {
        QFETCH(QString, folderAt);
        QVERIFY(StartBootloader());
        const QString victims = dir->filePath("victims");
        QVERIFY(QDir().mkpath(victims));
        for (const QString name : {"avrdude.conf", "avrdude.con", "libusb0", "libusb0.dll"}) {
            if (name == folderAt) {
                QVERIFY(QDir().mkpath(temp + name));
                continue;
            }
            WriteFile(victims + "/" + name, "the test's own " + name.toUtf8());
            QVERIFY(QFile::link(victims + "/" + name, temp + name));
        }
        // One level above the update's own folder: the programmer's first
        // guess for its configuration, open to every user in a shared folder.
        QVERIFY(QDir().mkpath(temp + "etc"));
        WriteFile(temp + "etc/avrdude.conf", "part garbage = ;\n");
        found = State(temp);
        const QStringList victimsBefore = State(victims);
        StartUpdate(sim->Port());
        Form15->Timer1->Tick();
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QCOMPARE(State(victims), victimsBefore);
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"Firmware has been successfully updated!\rYour version of the firmware: 1.5"});
        QCOMPARE(ReadAll(dir->filePath("flash.bin")), FlashOf(image, 32 * 1024));
    }

    // The programmer is started by its whole path inside the update's own
    // folder, with its whole line. A temporary folder that leaves no room for
    // both on the command line stops the update before anything is made,
    // also where the path cut to the line names a program somebody planted.
    void longTemporaryFolder_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("fits");
        QTest::newRow("longest that fits") << 121 << true;
        QTest::newRow("one character more") << 122 << false;
        QTest::newRow("cut path planted") << 241 << false;
    }
    void longTemporaryFolder()
    {
        QFETCH(int, length);
        QFETCH(bool, fits);
        CarryProgrammer("exit 0");
        WriteFile(dir->filePath("go"), "");
        TemporaryFolderOfLength(length);
        // '"<folder>/kova-update-XXXXXX/<16 characters>.tmp"' cut after 254
        // characters: from 241 on it holds none of the folder's random part.
        const QString cut = temp + "kova-update-", marker = dir->filePath("planted ran");
        if (length == 241) {
            WriteFile(cut, "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
            QVERIFY(QFile::setPermissions(cut, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        found = State(temp);
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        if (fits) {
            QVERIFY(TestDialogs().Errors().isEmpty());
            QVERIFY(WatchToTheEnd(MustHappenWithin));
            // The whole path ran with the whole line.
            QStringList record = QString::fromUtf8(ReadAll(dir->filePath("record.txt"))).split('\n');
            const QString folder = record.takeFirst();
            QVERIFY2(folder.startsWith(temp + "kova-update-") && folder.size() == length + 19, qPrintable(folder));
            QCOMPARE(record.mid(record.indexOf("--") + 1),
                     (QStringList{"-C", "avrdude.conf", "-c", "stk500", "-p", "m328p", "-U",
                                  "flash:w:" + Form1->FirmwareTempName + ".tmp", "-P", "/dev/ttyUSB0", "-b", "57600", ""}));
        } else {
            QCOMPARE(TestDialogs().Errors(),
                     QStringList{"Cannot create file \"" + temp + "kova-update-XXXXXX\". File name too long."});
            QVERIFY(!QFile::exists(dir->filePath("record.txt")));
        }
        VerifyGivenBack();
        QVERIFY(!QFile::exists(marker));
    }

    // The update runs only in a temporary folder whose whole line fits and
    // that nobody but the user and root can move: against the real
    // programmer and the simulated bootloader, a refused folder gets nothing
    // made in it and nothing reaches the device.
    void refusedTemporaryFolders_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("the line cuts only the baud rate") << "long";
        QTest::newRow("own folder that its group may write") << "group";
        QTest::newRow("another account's sticky folder") << "others";
        QTest::newRow("own folder inside another account's") << "inside";
    }
    void refusedTemporaryFolders()
    {
        QFETCH(QString, kind);
        constexpr uid_t other = 65534;
        if ((kind == "others" || kind == "inside") && ::geteuid() != 0)
            QSKIP("giving a folder to another account needs root");
        QVERIFY(StartBootloader());
        const QByteArray flash = ReadAll(dir->filePath("flash.bin"));
        QCOMPARE(flash.size(), 32 * 1024);
        const QString shared = dir->filePath("shared");
        QVERIFY(QDir().mkpath(shared));
        QString folder = shared + "/temp", offending = folder;
        const auto setUp = [](const QString& path, uid_t owner, mode_t mode) {
            const QByteArray name = QFile::encodeName(path);
            return QDir().mkpath(path) && ::chown(name.constData(), owner, gid_t(-1)) == 0
                && ::chmod(name.constData(), mode) == 0;
        };
        QString reason = "\"%1\" can be changed by another account.";
        if (kind == "long") {
            // '"<folder>/kova-update-XXXXXX/<16>.tmp" -C avrdude.conf ... -P <port> -b 57600'
            // is 255 characters for a folder of 133 less the port's length.
            folder = shared + "/" + QString(134 - sim->Port().size() - shared.size() - 1, 'l');
            QVERIFY(QDir().mkpath(folder));
            reason = "File name too long.";
        } else if (kind == "group") {
            QVERIFY(setUp(folder, ::geteuid(), 0775));
        } else if (kind == "others") {
            QVERIFY(setUp(folder, other, 01777));
        } else {
            offending = shared + "/theirs";
            folder = offending + "/mine";
            QVERIFY(setUp(folder, ::geteuid(), 0700));
            QVERIFY(setUp(offending, other, 0755));
        }
        qputenv("TMPDIR", folder.toUtf8());
        temp = shared;
        found = State(temp);
        StartUpdate(sim->Port());
        Form15->Timer1->Tick();
        QCOMPARE(TestDialogs().Errors(), QStringList{"Cannot create file \"" + folder + "/kova-update-XXXXXX\". "
                                                     + (reason.contains("%1") ? reason.arg(offending) : reason)});
        VerifyGivenBack();
        QVERIFY(TestDialogs().Messages().isEmpty());
        QCOMPARE(ReadAll(dir->filePath("flash.bin")), flash);
    }

    // The clean-up trusts no path: with the update's folder swapped for a
    // link to another folder, or for another empty folder, while the
    // programmer runs, the update empties the folder it made, wherever that
    // went, and deletes nothing through the link and no folder at its path.
    void cleanUpGoesThroughTheFolderAsMade_data()
    {
        QTest::addColumn<bool>("link");
        QTest::newRow("a link in its place") << true;
        QTest::newRow("an empty folder in its place") << false;
    }
    void cleanUpGoesThroughTheFolderAsMade()
    {
        QFETCH(bool, link);
        CarryProgrammer("exit 0");
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir->filePath("record.txt")), MustHappenWithin);
        const QString made = Form15->TempFolder().chopped(1), moved = made + " moved";
        const QString victim = dir->filePath("victim");
        QVERIFY(QDir().mkpath(victim));
        for (const QString& name : Entries(made) + QStringList{"the victim's own"})
            WriteFile(victim + "/" + name, "the victim's " + name.toUtf8());
        const QStringList victimBefore = State(victim);
        QVERIFY(QDir().rename(made, moved));
        if (link)
            QVERIFY(QFile::link(victim, made));
        else
            QVERIFY(QDir().mkdir(made));

        WriteFile(dir->filePath("go"), "");
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        QCOMPARE(State(victim), victimBefore);
        if (link) {
            QVERIFY(QFileInfo(made).isSymLink());
        } else {
            QVERIFY(QFileInfo(made).isDir() && !QFileInfo(made).isSymLink());
            QCOMPARE(Entries(made), QStringList{});
        }
        QCOMPARE(Entries(moved), QStringList{});
        QVERIFY(Form1->isEnabled() && Form15->isHidden() && Form15->TempFolder().isEmpty());
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"Firmware has been successfully updated!\rYour version of the firmware: 1.5"});
    }

    // An unset or empty TMPDIR means /tmp.
    void temporaryFolderUnsetOrEmpty_data()
    {
        QTest::addColumn<bool>("unset");
        QTest::newRow("unset") << true;
        QTest::newRow("empty") << false;
    }
    void temporaryFolderUnsetOrEmpty()
    {
        QFETCH(bool, unset);
        CarryProgrammer("exit 0");
        WriteFile(dir->filePath("go"), "");
        if (unset)
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", "");
        StartUpdate("/dev/ttyUSB0");
        Form15->Timer1->Tick();
        const QString folder = Form15->TempFolder();
        QVERIFY2(folder.startsWith(QDir("/tmp").canonicalPath() + "/kova-update-"), qPrintable(folder));
        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(TestDialogs().Messages(),
                 QStringList{"Firmware has been successfully updated!\rYour version of the firmware: 1.5"});
    }

    // Nothing stops an update halfway. While the real programmer writes the
    // image, the roads that give the main window back after their own work
    // leave it disabled, "Connect" opens no port, and every close request,
    // the application's quit included, is refused.
    void updateIsNotStoppedHalfway()
    {
        QVERIFY(StartBootloader());
        StopMainTimers();
        Form1->ComboBox1->clear();
        Form1->ComboBox1->addItem(sim->Port());
        Form1->show();
        Form4->show();
        // A complete device copy: the whole-map save goes as far as the port.
        Form1->MapSnapshot = QStringList(875, "0");
        TestDialogs().answers = {true};
        Form1->Button1Click();
        Form1->Timer1->Tick();
        QTRY_VERIFY_WITH_TIMEOUT(Form15->isVisible(), MustHappenWithin);
        Form15->Timer1->Tick();
        QVERIFY(Form15->Timer2->isEnabled());

        QEvent quit(QEvent::Quit);
        const std::pair<const char*, std::function<void()>> roads[] = {
            {"whole-map save", [] { Form4->Saveallmap1->trigger(); }},
            {"configuration watch",
             [] {
                 Form1->StartConfigWatch();
                 Clock::Advance(TForm1::ConfigWatchLimit);
                 Form1->ConfigWatch->Tick();
             }},
            {"Connect", [] { QTest::mouseClick(Form1->Button1, Qt::LeftButton); }},
            {"closing the main window", [] { Form1->windowHandle()->close(); }},
            {"closing the update window", [] { Form15->windowHandle()->close(); }},
            {"quit", [&quit] { QCoreApplication::sendEvent(QCoreApplication::instance(), &quit); }},
        };
        for (const auto& [name, road] : roads) {
            road();
            QVERIFY2(!Form1->isEnabled() && Form1->isVisible() && Form15->isVisible(), name);
            QVERIFY2(!Form1->CommPortDriver1->IsPortOpen(), name);
        }

        QVERIFY(WatchToTheEnd(MustHappenWithin));
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(),
                 (QStringList{"KOVA did not finish the configuration transfer.",
                              "Firmware has been successfully updated!\rYour version of the firmware: 1.5"}));
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(ReadAll(dir->filePath("flash.bin")), FlashOf(image, 32 * 1024));
    }

    // The real avrdude against a port where something answers nonsense, so
    // that it gives up at once instead of after its minutes of retries.
    void realProgrammerWithoutDevice()
    {
        PtyPeer peer;
        QVERIFY(peer.IsValid());
        StartUpdate(peer.Port());
        Form15->Timer1->Tick();
        QVERIFY(Form15->Timer2->isEnabled());
        QByteArray heard, pending;
        QElapsedTimer timer;
        timer.start();
        while (Form15->Timer2->isEnabled() && timer.elapsed() < 60000) {
            pending += peer.Read(1, 50);
            heard += pending;
            // Each framed message gets a well-formed reply to a command never sent.
            while (!pending.isEmpty()) {
                if (pending[0] != '\x1b') {
                    peer.Write(QByteArray(1, '\0'));
                    pending.remove(0, 1);
                    continue;
                }
                if (pending.size() < 5 || pending.size() < 6 + (quint8(pending[2]) << 8 | quint8(pending[3])))
                    break;
                QByteArray reply("\x1b", 1);
                reply += pending[1];
                reply += QByteArray("\x00\x02\x0e\x7f\x00", 5);
                char sum = 0;
                for (char c : reply)
                    sum ^= c;
                peer.Write(reply + sum);
                pending.remove(0, 6 + (quint8(pending[2]) << 8 | quint8(pending[3])));
            }
            if (Form15->Timer2->isEnabled())
                Form15->Timer2->Tick();
            QVERIFY(Form15->sGauge1->value() <= 97 || !Form15->Timer2->isEnabled());
        }
        QVERIFY(!Form15->Timer2->isEnabled());
        QVERIFY(heard.startsWith("\x1b")); // the programmer opened the port it was given
        VerifyGivenBack();
        QCOMPARE(TestDialogs().Messages(), QStringList{"Firmware update failed.\rThe programmer ended with code 1."});
    }
};

KOVA_TEST(FirmwareRulesTest)
KOVA_TEST(FirmwareUpdateTest)
#include "test_firmware.moc"
