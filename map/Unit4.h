#pragma once
// The map editor: the PWM map as a grid of 35 pressure columns by 25 speed rows.
#include "map/MapRules.h"
#include "toolkit/TTimer.h"
#include "ui_Unit4.h"

#include <QColor>
#include <QList>
#include <QPoint>
#include <QMainWindow>
#include <QMenu>
#include <QString>

class QKeyEvent;
class QLineEdit;
class QPainter;
class TMapGridDelegate;

// What the grid knows about a cell it paints.
struct TGridDrawState {
    bool Selected = false; // inside the selection (which always holds the current cell)
    bool Focused = false;  // the current cell while the grid has the keyboard focus
    bool Fixed = false;    // a header cell
};

// The painting state that the grid's own painting hands on to the handler.
struct TCellCanvas {
    QPainter* Painter;
    QColor Brush;
    QColor FontColor;
};

class TForm4 : public QMainWindow, public Ui_TForm4 {
    Q_OBJECT
public:
    TForm4();
    ~TForm4() override;

    TTimer* Timer1; // whole-map save, 100 ms
    QMenu* PopupMenu1;

    // Cells whose text differs from MapSnapshot, as last counted.
    int ChangedCount = 0;
    // Grid column the whole-map save sends next; 36 once all are sent.
    int SaveColumn = 0;

    // A map read runs from its request to the reply for the last column, or
    // until no column reply has come for ReadWatchLimit ms: ReadWatch ticks
    // every second while it runs and then ends it as not read completely.
    bool MapReading = false;
    TTimer* ReadWatch;
    qint64 ReadReplyTime = 0; // Clock::Now() of the last column reply, or of the read's start
    static constexpr qint64 ReadWatchLimit = 10000;
    // Starts a map read, with its note on the editor's caption and "Read Map"
    // disabled when the editor starts it, on the main window's caption when
    // the main menu does.
    void StartMapRead(bool fromEditor);
    void ColumnReplyArrived();
    void MapReadComplete();
    void ReadWatchTimer();

    // The grid's text of cell [column, row] (grid numbering, column first).
    QString Cell(int gridColumn, int gridRow) const;
    void SetCell(int gridColumn, int gridRow, const QString& text);

    // Creation and closing.
    void FormCreate();
    void FormClose();

    // The grid.
    void StringGrid1DrawCell(TCellCanvas& Canvas, int ACol, int ARow, const QRect& Rect, TGridDrawState State);
    void StringGrid1KeyPress(QChar& Key);
    void StringGrid1SelectCell(int ACol, int ARow);
    void StringGrid1ContextPopup(const QPoint& MousePos, bool& Handled);
    void Incr1Click();
    void Decr1Click();
    void Inc51Click();
    void Dec5Q1Click();
    void Setallcellsto2551Click();
    void Setallcellsto01Click();
    void CheckBox1Click();

    // Reading and writing the table.
    void CountChangedCells();
    void Button1Click();      // save the changed cells
    void Button2Click();      // read the table
    void Savechanhes1Click(); // the cell save, also while its button is disabled
    void Saveallmap1Click();  // start of the whole-map save
    void Timer1Timer();       // one column of the whole-map save

    // Tracing and learning from live data.
    void CheckBox2Click();
    void Button3Click();
    // Run by the live-data handling after it has stored the live cell: the
    // trace repaint and the learning from live data.
    void TraceAndLearnStep();

    // The graph and the table file.
    void Button4Click();
    void Savetofile1Click();
    void Loadfromfile1Click();

    // The grid's painting and in-place editing.
    void PaintGridCell(QPainter* painter, int col, int row, const QRect& rect);
    bool EditorKeyPress(QLineEdit* editor, QKeyEvent* event);

    // The names last chosen in the table file's save and open dialogs, offered again.
    QString TableSaveName;
    QString TableOpenName;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BindControls();
    bool GridKeyPress(QKeyEvent* event);
    bool RunKeyPress(QChar& key);
    void StepCurrentCell(MapStep step);
    void PopupStep(MapStep step);
    void SetAllCells(const QString& text);
    bool SnapshotComplete() const;
    QString SaveChangedCells();
    bool SendSaveColumn();
    void EndWholeMapSave();
    void ResetLearning();
    void LearnStep();
    void RefreshGraphIfShown(int gridColumn, int gridRow);
    void RepaintTrace();

    TMapGridDelegate* delegate_;
    // Cells painted aqua since the last trace repaint (grid numbering, column first).
    QList<QPoint> tracedCells_;
};

extern TForm4* Form4;
