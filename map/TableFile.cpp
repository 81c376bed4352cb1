// The table file: the grid's 875 data cells as 8-bit text lines in column
// order (all 25 rows of the first pressure column from 7200 rpm down, then
// the next column), each line ended by CR LF.
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TextLines.h"

namespace {

// Both dialogs: one filter, names typed without extension get ".kgrx", the last name offered again.
FileDialogOptions TableDialogOptions(const QString& lastName)
{
    return {QStringLiteral("TOLVA GRX TABLE (*.kgrx)"), QStringLiteral("kgrx"), lastName, QString()};
}

// The hidden line list keeps the lines of the last save or load.
void ShowLines(QPlainTextEdit* memo, const QList<QByteArray>& lines)
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const QByteArray& line : lines)
        texts.append(QString::fromLatin1(line));
    memo->setPlainText(texts.join(QLatin1Char('\n')));
}

} // namespace

void TForm4::Savetofile1Click()
{
    // The cells as they are now: what changes while the dialog is open is not saved.
    QList<QByteArray> lines;
    lines.reserve(MapCells);
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r)
            lines.append(Cell(c, r).toLatin1());
    ShowLines(Memo2, lines);
    const QString fileName = Dialogs().SaveFileName(TableDialogOptions(TableSaveName));
    if (fileName.isEmpty())
        return;
    TableSaveName = fileName;
    WriteLines(fileName, lines);
}

void TForm4::Loadfromfile1Click()
{
    const QString fileName = Dialogs().OpenFileName(TableDialogOptions(TableOpenName));
    if (fileName.isEmpty())
        return;
    TableOpenName = fileName;
    // The size and the line count are checked before any line is kept.
    const std::optional<QList<QByteArray>> lines = ReadLineFile(fileName, MapCells);
    if (!lines) {
        Dialogs().ShowMessage(QStringLiteral("Incorrect GRX table file."));
        return;
    }
    ShowLines(Memo2, *lines);
    // Each line goes into its cell unchanged; the editor limits and colours it when painting.
    int k = 0;
    for (int c = 1; c <= MapColumns; ++c)
        for (int r = 1; r <= MapRows; ++r, ++k)
            SetCell(c, r, QString::fromLatin1(lines->at(k)));
    CountChangedCells();
}
