// The map editor's work on every live-data reply (the trace repaint and the
// learning step) and the change count that runs after every edit.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "link/Fields.h"
#include "map/MapRules.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "map/Unit5.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QList>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const Goal TracedReplyGoal = DeclareGoal({"TracedLiveReply", QStringLiteral("traced live reply, main window and map editor shown"), QStringLiteral("ms"),
                           GoalSense::AtMost, 2.5});
const Goal CountGoal = DeclareGoal({"CountChangedCells", QStringLiteral("CountChangedCells"), QStringLiteral("us"), GoalSense::Below, 50});
const Goal GraphGoal = DeclareGoal({"GraphRefresh", QStringLiteral("graph refresh"), QStringLiteral("ms"), GoalSense::Below, 16});

// A read table, the editor shown (nothing ticked) and painted.
void PrepareEditor()
{
    Form4->CheckBox2->setChecked(false);
    Form4->CheckBox1->setChecked(false);
    ReadTable();
    ShowAndPaint(Form4);
}

// The grid cells that the screen shows aqua now.
QList<QPoint> AquaCellsOnScreen()
{
    QTableWidget* grid = Form4->StringGrid1;
    const QImage screen = Form4->screen()->grabWindow(Form4->winId()).toImage();
    const QPoint origin = grid->viewport()->mapTo(Form4, QPoint(0, 0));
    QList<QPoint> cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        for (int r = 0; r < grid->rowCount(); ++r) {
            const QRect rect = grid->visualRect(grid->model()->index(r, c)).translated(origin);
            if (screen.pixelColor(rect.left() + 2, rect.bottom() - 2) == QColor(0, 255, 255))
                cells.append(QPoint(c, r));
        }
    return cells;
}

// One live-data reply of a running engine, from the receive event on, with the
// greeted main window and the map editor shown and "Trace Current" ticked, and
// every paint it causes.
void TracedLiveReply(benchmark::State& state)
{
    GreetMainWindow();
    PrepareEditor();
    Form4->CheckBox1->setChecked(true);
    QCoreApplication::processEvents();
    RunningEngine engine;
    QList<QByteArray> replies;
    for (int i = 0; i < 1000; ++i)
        replies.append(engine.NextReply());
    qsizetype i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Form1->CommPortDriver1ReceiveData(replies[i]);
        QCoreApplication::processEvents();
        i = (i + 1) % replies.size();
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    // The last reply's cell is the one aqua cell on screen, and the panel shows that reply.
    const QList<QByteArray> last = SplitFields(replies[(i + replies.size() - 1) % replies.size()].mid(1).chopped(1));
    const QPoint live(last[5].toInt() + 1, last[6].toInt() + 1);
    if (const QList<QPoint> aqua = AquaCellsOnScreen(); aqua != QList<QPoint>{live})
        return FailCheck(state, QStringLiteral("the screen shows %1 aqua cells, not the live cell alone").arg(aqua.size()));
    if (const QString mismatch = LivePanelMismatch(last); !mismatch.isEmpty())
        return FailCheck(state, mismatch);
    RecordGoal(state, TracedReplyGoal, seconds.count() * 1000 / double(state.iterations()));
}
BENCHMARK(TracedLiveReply)->Unit(benchmark::kMicrosecond)->Repetitions(GoalRepetitions);

// Once every cell is learned the counters start afresh (as "clear cells info"
// does), so that each reply still takes a sample; rare enough not to count.
void ResetWhenAllLearned()
{
    if (Form1->RewrittenCount >= MapCells)
        Form4->Button3Click();
}

// The map editor's share of it: the trace repaint and the learning step.
void TraceAndLearnStep(benchmark::State& state)
{
    PrepareEditor();
    Form4->CheckBox2->setChecked(true);
    QCoreApplication::processEvents();
    int cell = 0;
    int samples = 0;
    for (auto _ : state) {
        ResetWhenAllLearned();
        Form1->LiveColumn = cell / MapRows;
        Form1->LiveRow = cell % MapRows;
        Form1->LiveCellKey = cell + 1;
        Form1->LiveOutPwm = 100 + cell % 50;
        const int before = Form1->RewriteCounter[cell];
        Form4->TraceAndLearnStep();
        samples += Form1->RewriteCounter[cell] == before + 1 ? 1 : 0;
        cell = (cell + 1) % MapCells;
    }
    Form4->CheckBox2->setChecked(false);
    if (samples != state.iterations())
        FailCheck(state, QStringLiteral("%1 of %2 replies took a sample").arg(samples).arg(state.iterations()));
}
BENCHMARK(TraceAndLearnStep)->Unit(benchmark::kMicrosecond);

void CountChangedCells(benchmark::State& state)
{
    PrepareEditor();
    Form4->SetCell(35, 25, QStringLiteral("7"));
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        Form4->CountChangedCells();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    if (Form4->ChangedCount != 1 || Form4->Button1->text() != QLatin1String("Save changes (1)"))
        return FailCheck(state, QStringLiteral("the count is %1, not 1").arg(Form4->ChangedCount));
    RecordGoal(state, CountGoal, seconds.count() * 1e6 / double(state.iterations()));
}
BENCHMARK(CountChangedCells)->Unit(benchmark::kMicrosecond)->Repetitions(GoalRepetitions);

// A key or cell selection while the graph window is open: both charts refilled
// and drawn.
void GraphRefresh(benchmark::State& state)
{
    PrepareEditor();
    ShowAndPaint(Form3);
    int column = 1;
    int row = 1;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        row = 1 + column % MapRows;
        Form3->RefreshGraph(column, row);
        QCoreApplication::processEvents();
        column = column % MapColumns + 1;
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const int shown = column == 1 ? MapColumns : column - 1;
    Form3->hide();
    // The charts hold the last refresh: its column from 0 rpm up, its row over the pressures.
    const QString column0 = QString::number(Form3->FastLineSeries1->Value(0));
    if (Form3->FastLineSeries1->Count() != MapRows || Form3->Series1->Count() != MapColumns
        || column0 != QLatin1String(TableValue(shown - 1, MapRows - 1))
        || QString::number(Form3->Series1->Value(0)) != QLatin1String(TableValue(0, row - 1)))
        return FailCheck(state, QStringLiteral("the charts do not show the last refresh"));
    RecordGoal(state, GraphGoal, seconds.count() * 1000 / double(state.iterations()));
}
BENCHMARK(GraphRefresh)->Unit(benchmark::kMillisecond)->Repetitions(GoalRepetitions);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
