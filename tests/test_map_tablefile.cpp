// The table file: the map editor's 875 cells saved to and loaded from a file
// of text lines in column order, through the editor's "PC" menu.
#include "app/Unit1.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "support/FakeDialogs.h"
#include "support/MapFixture.h"
#include "support/TestMain.h"
#include "support/TextFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A table of 875 lines: line k is "k mod 256".
Lines NumberedLines(int count = MapCells)
{
    Lines lines;
    for (int k = 0; k < count; ++k)
        lines.append(QByteArray::number(k % 256));
    return lines;
}

} // namespace

class TableFileTest : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        TestDialogs().Clear();
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        Form1->MapSnapshot.clear();
        SetDataCells(QString());
        Form4->CountChangedCells();
        Form4->TableSaveName.clear();
        Form4->TableOpenName.clear();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // A table read from the device, saved and loaded back, is the same table
    // with nothing to save; the file is its cells in column order, CR LF after each.
    void saveAndLoadBack()
    {
        ReadTable();
        const QStringList table = DataCells();
        const QString path = dir->filePath("summer.kgrx");
        TestDialogs().fileNames = {path};
        Form4->Savetofile1->trigger();
        const QByteArray bytes = FileBytes(path);
        Lines expected;
        for (const QString& cell : table)
            expected.append(cell.toLatin1());
        QCOMPARE(bytes, Joined(expected, "\r\n"));
        QCOMPARE(expected.at(0), TableValue(0, 0).toLatin1());  // 20 kPa, 7200 rpm
        QCOMPARE(expected.at(24), TableValue(0, 24).toLatin1()); // 20 kPa, 0 rpm
        QCOMPARE(expected.at(25), TableValue(1, 0).toLatin1());  // 25 kPa, 7200 rpm

        Form4->Setallcellsto2551->trigger();
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (875)"));
        const QStringList snapshot = Form1->MapSnapshot;
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QCOMPARE(DataCells(), table);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (0)"));
        QVERIFY(!Form4->Button1->isEnabled());
        QCOMPARE(Form1->MapSnapshot, snapshot);

        // Both dialogs: one filter, the suffix for a name typed without one
        // (the dialog layer makes "summer" into "summer.kgrx"), the last name offered again.
        QCOMPARE(TestDialogs().shown.size(), 2);
        for (const FakeDialogs::Shown& shown : TestDialogs().shown) {
            QCOMPARE(shown.options.filter, QStringLiteral("TOLVA GRX TABLE (*.kgrx)"));
            QCOMPARE(shown.options.defaultSuffix, QStringLiteral("kgrx"));
        }
        QCOMPARE(TestDialogs().shown.at(0).kind, QStringLiteral("save"));
        QCOMPARE(TestDialogs().shown.at(1).kind, QStringLiteral("open"));
        TestDialogs().Clear();
        Form4->Savetofile1->trigger();
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().shown.at(0).options.initialFile, path);
        QCOMPARE(TestDialogs().shown.at(1).options.initialFile, path);
    }

    // The lines are taken when the entry is picked: a cell that changes while
    // the dialog is open (live learning) is not in the file.
    void saveTakesTheCellsBeforeTheDialog()
    {
        ReadTable();
        const QStringList table = DataCells();
        const QString path = dir->filePath("before.kgrx");
        TestDialogs().fileNames = {path};
        TestDialogs().whileShown = [](const FakeDialogs::Shown&) { Form4->SetCell(3, 4, QStringLiteral("222")); };
        Form4->Savetofile1->trigger();
        TestDialogs().whileShown = nullptr;
        Lines expected;
        for (const QString& cell : table)
            expected.append(cell.toLatin1());
        QCOMPARE(FileBytes(path), Joined(expected, "\r\n"));
    }

    // Before any map read: 875 empty lines; loading them empties every cell.
    void emptyTableSavesEmptyLines()
    {
        const QString path = dir->filePath("empty.kgrx");
        TestDialogs().fileNames = {path};
        Form4->Savetofile1->trigger();
        QCOMPARE(FileBytes(path), QByteArray("\r\n").repeated(MapCells));
        ReadTable();
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QCOMPARE(DataCells(), QStringList(MapCells, QString()));
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (875)"));
        QVERIFY(TestDialogs().Messages().isEmpty());
    }

    void acceptedLineEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const Lines lines = NumberedLines();
        QTest::newRow("CR LF") << Joined(lines, "\r\n");
        QTest::newRow("LF only") << Joined(lines, "\n");
        QTest::newRow("CR only") << Joined(lines, "\r");
        QTest::newRow("last line without line end") << Joined(lines, "\r\n").chopped(2);
    }
    void acceptedLineEnds()
    {
        QFETCH(QByteArray, bytes);
        ReadTable();
        const QString path = dir->filePath("lines.kgrx");
        WriteBytes(path, bytes);
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QVERIFY(TestDialogs().Messages().isEmpty());
        QVERIFY(TestDialogs().Errors().isEmpty());
        int k = 0;
        for (int c = 1; c <= MapColumns; ++c)
            for (int r = 1; r <= MapRows; ++r, ++k)
                QCOMPARE(Form4->Cell(c, r), QString::number(k % 256));
        int changed = 0;
        for (int c = 0; c < MapColumns; ++c)
            for (int r = 0; r < MapRows; ++r)
                changed += TableValue(c, r) != QString::number(MapCellIndex(c, r) % 256);
        QCOMPARE(Form4->ChangedCount, changed);
    }

    // Any other number of lines is refused and the grid keeps its values.
    void wrongLineCountsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("874 lines") << Joined(NumberedLines(874), "\r\n");
        QTest::newRow("876 lines") << Joined(NumberedLines(876), "\r\n");
        QTest::newRow("an empty line after the 875th") << Joined(NumberedLines(), "\r\n") + "\r\n";
        QTest::newRow("empty file") << QByteArray();
    }
    void wrongLineCountsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        ReadTable();
        Form4->SetCell(2, 2, QStringLiteral("77"));
        Form4->CountChangedCells();
        const QStringList before = DataCells();
        Form4->Memo2->setPlainText(QStringLiteral("earlier lines"));
        const QString path = dir->filePath("wrong.kgrx");
        WriteBytes(path, bytes);
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect GRX table file."});
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(DataCells(), before);
        QCOMPARE(Form4->Button1->text(), QStringLiteral("Save changes (1)"));
        // The lines are counted before any reaches the hidden line list.
        QCOMPARE(Form4->Memo2->toPlainText(), QStringLiteral("earlier lines"));
    }

    // A file far larger than any table (a damaged one, an endless device) is
    // refused before it is read whole: neither memory nor time goes into it.
    void oversizedFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::newRow("256 MiB of one line") << QStringLiteral("big.kgrx") << (qint64(256) << 20);
        QTest::newRow("875 lines of 1200 characters") << QStringLiteral("long.kgrx") << qint64(0);
        QTest::newRow("endless device") << QStringLiteral("/dev/zero") << qint64(0);
    }
    void oversizedFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(qint64, size);
        ReadTable();
        const QStringList before = DataCells();
        const QString path = name.startsWith('/') ? name : dir->filePath(name);
        if (size > 0) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            QVERIFY(big.resize(size)); // sparse: no disk space taken
        } else if (!name.startsWith('/')) {
            WriteBytes(path, Joined(Lines(MapCells, QByteArray(1200, '7')), "\r\n"));
        }
        Form4->Memo2->setPlainText(QStringLiteral("earlier lines"));
        const qint64 peak = PeakMemory();
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect GRX table file."});
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(DataCells(), before);
        QCOMPARE(Form4->Memo2->toPlainText(), QStringLiteral("earlier lines"));
        QVERIFY2(PeakMemory() - peak < (qint64(64) << 20), "the file was read whole");
    }

    // A name that is no regular file is refused at once, never waited on (a
    // FIFO that no writer opens would hold the tool for ever); a folder cannot
    // be opened.
    void specialFilesAreRefused_data() { SpecialFileRows(); }
    void specialFilesAreRefused()
    {
        QFETCH(QString, kind);
        ReadTable();
        const QStringList before = DataCells();
        const QString path = dir->filePath("table.kgrx");
        QVERIFY(MakeSpecialFile(path, kind));
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        if (kind == "folder") {
            QCOMPARE(TestDialogs().Errors(), QStringList{FolderOpenError(path)});
            QVERIFY(TestDialogs().Messages().isEmpty());
        } else {
            QCOMPARE(TestDialogs().Messages(), QStringList{"Incorrect GRX table file."});
            QVERIFY(TestDialogs().Errors().isEmpty());
        }
        QCOMPARE(DataCells(), before);
    }

    // On a full disk a save over a good table file leaves it as it was and
    // shows the file error.
    void saveOnAFullDisk()
    {
        const QString path = dir->filePath("good.kgrx");
        const QByteArray good = Joined(NumberedLines(), "\r\n").left(900);
        WriteBytes(path, good);
        ReadTable();
        TestDialogs().fileNames = {path};
        {
            const FileSizeLimit full(1024);
            Form4->Savetofile1->trigger();
        }
        QCOMPARE(TestDialogs().Errors().size(), 1);
        QVERIFY2(TestDialogs().Errors().at(0).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(path)),
                 qPrintable(TestDialogs().Errors().at(0)));
        QCOMPARE(FileBytes(path), good);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"good.kgrx"});
    }

    // Lines go into their cells unchanged, numbers or not: "300" stays "300"
    // until its cell is painted; other text and 8-bit bytes save back as they came.
    void linesLoadUnchanged()
    {
        ReadTable();
        Lines lines = NumberedLines();
        lines[0] = "300";
        lines[1] = "abc";
        lines[2] = " 7";
        lines[3] = "K\xe9";
        const QByteArray bytes = Joined(lines, "\r\n");
        const QString path = dir->filePath("odd.kgrx");
        WriteBytes(path, bytes);
        TestDialogs().fileNames = {path};
        Form4->Loadfromfile1->trigger();
        QVERIFY(TestDialogs().Messages().isEmpty());
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("300"));
        QCOMPARE(Form4->Cell(1, 2), QStringLiteral("abc"));
        QCOMPARE(Form4->Cell(1, 3), QStringLiteral(" 7"));
        QCOMPARE(Form4->Cell(1, 4), QStringLiteral("K\u00e9"));

        const QString copy = dir->filePath("copy.kgrx");
        TestDialogs().fileNames = {copy};
        Form4->Savetofile1->trigger();
        QCOMPARE(FileBytes(copy), bytes);

        Form4->show();
        QVERIFY(QTest::qWaitForWindowExposed(Form4, MustHappenWithin));
        Form4->StringGrid1->viewport()->repaint();
        QCOMPARE(Form4->Cell(1, 1), QStringLiteral("255"));
        QCOMPARE(Form4->Cell(1, 2), QStringLiteral("abc"));
        QVERIFY(TestDialogs().Errors().isEmpty());
        Form4->hide();
    }

    // A cancelled dialog writes, reads and shows nothing.
    void cancelledDialogs()
    {
        ReadTable();
        const QStringList before = DataCells();
        Form4->Savetofile1->trigger();
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().shown.size(), 2);
        QVERIFY(TestDialogs().Messages().isEmpty());
        QVERIFY(TestDialogs().Errors().isEmpty());
        QCOMPARE(DataCells(), before);
        QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    }

    void fileErrors()
    {
        ReadTable();
        const QStringList before = DataCells();
        const QString missing = dir->filePath("missing.kgrx");
        TestDialogs().fileNames = {missing};
        Form4->Loadfromfile1->trigger();
        QCOMPARE(TestDialogs().Errors(),
                 QStringList{QStringLiteral("Cannot open file \"%1\". No such file or directory.").arg(missing)});
        QCOMPARE(DataCells(), before);
        QVERIFY(TestDialogs().Messages().isEmpty());

        TestDialogs().Clear();
        const QString inMissingFolder = dir->filePath("no/such/folder/out.kgrx");
        TestDialogs().fileNames = {inMissingFolder};
        Form4->Savetofile1->trigger();
        QCOMPARE(TestDialogs().Errors().size(), 1);
        QVERIFY2(TestDialogs().Errors().at(0).startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(inMissingFolder)),
                 qPrintable(TestDialogs().Errors().at(0)));
        QVERIFY(!QFile::exists(inMissingFolder));
    }

private:
    std::unique_ptr<QTemporaryDir> dir; // a fresh folder for each case
};

KOVA_TEST(TableFileTest)
#include "test_map_tablefile.moc"
