#pragma once
// The updated-cells window: how far the learning from live data has got, cell by cell.
#include "ui_Unit5.h"

#include <QString>
#include <QWidget>

class QPainter;

class TForm5 : public QWidget, public Ui_TForm5 {
    Q_OBJECT
public:
    TForm5();
    ~TForm5() override;

    void FormCreate();
    // Paints one square in the colour of its text.
    void StringGrid1DrawCell(QPainter* Canvas, int ACol, int ARow, const QRect& Rect);

    // Cell [device column, device row]: empty, or the cell's sample counter.
    QString Cell(int column, int row) const;
    void SetCell(int column, int row, const QString& text);
    void ClearCells();
};

extern TForm5* Form5;
