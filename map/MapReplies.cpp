// The PWM map's column reply, handled for the map editor.
#include "app/Unit1.h"
#include "link/Fields.h"
#include "map/MapRules.h"
#include "map/Unit4.h"
#include "toolkit/Exceptions.h"
#include "toolkit/SysUtils.h"

// "e": device column, then its 25 values from 7200 rpm down. Each value is
// stored in the grid and in MapSnapshot before it is checked, so that a bad
// field ends the reply with the rows before it kept; "Read Map" is usable
// again then, so that the read can be tried anew.
void TForm1::PwmMapColumnReply(const QByteArray& payload)
{
    Form4->ColumnReplyArrived();
    int column = 0;
    try {
        const TFields fields(payload);
        column = fields.Int(0);
        const bool inTable = column >= 0 && column < MapColumns;
        for (int row = 1; row <= MapRows; ++row) {
            const QString text = QString::fromLatin1(fields[row]);
            if (inTable)
                Form4->SetCell(column + 1, row, text);
            if (MapSnapshot.size() < MapSnapshotLimit)
                MapSnapshot.append(text);
            StrToInt(text);
            if (!inTable)
                throw ERangeError();
        }
    } catch (...) {
        Form4->Button2->setEnabled(true);
        throw;
    }
    if (column != MapColumns - 1)
        return;
    // The last column completes the read.
    Form4->MapReadComplete();
    Form4->Button1->setText(QStringLiteral("Save changes (0)"));
    Form4->Button1->setEnabled(false);
    Form4->ChangedCount = 0;
    setWindowTitle(MainCaption);
    Form4->setWindowTitle(MapCaption);
    Gpaph1->setEnabled(true);
    ToolButton3->setEnabled(true);
    Form4->Button2->setEnabled(true);
}
