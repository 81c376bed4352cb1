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
#include <algorithm>
#include <chrono>

namespace {

const Goal TracedReplyGoal = DeclareGoal({"TracedLiveReply", QStringLiteral("traced live reply, from its handler to its repaint, main window and map editor shown"), QStringLiteral("ms"),
                           GoalSense::AtMost, 2.5});
const Goal EndToEndGoal = DeclareGoal({"TracedReplyEndToEnd", QStringLiteral("traced live reply end to end, from its write into the port's terminal to its repaint, against its wire time at 115200 8N2"),
                           QStringLiteral("x_wire_time"), GoalSense::AtMost, 1.5});
const Goal CountGoal = DeclareGoal({"CountChangedCells", QStringLiteral("CountChangedCells"), QStringLiteral("us"), GoalSense::Below, 50});
const Goal GraphGoal = DeclareGoal({"GraphRefresh", QStringLiteral("graph refresh"), QStringLiteral("ms"), GoalSense::Below, 16});

// Empty when the screen shows the live cell of this reply as the one aqua cell
// and the live panel shows the reply.
QString TraceMismatch(const QByteArray& reply)
{
    const QList<QByteArray> fields = SplitFields(reply.mid(1).chopped(1));
    const QPoint live(fields[5].toInt() + 1, fields[6].toInt() + 1);
    if (const QList<QPoint> aqua = AquaCellsOnScreen(); aqua != QList<QPoint>{live})
        return QStringLiteral("the screen shows %1 aqua cells, not the live cell alone").arg(aqua.size());
    return LivePanelMismatch(fields);
}

// One live-data reply of a running engine, from the receive event on, with the
// greeted main window and the map editor shown and "Trace Current" ticked, and
// every paint it causes; each reply timed on its own.
void TracedLiveReply(benchmark::State& state)
{
    ShowTracingEditor();
    RunningEngine engine;
    QList<QByteArray> replies;
    for (int i = 0; i < 1000; ++i)
        replies.append(engine.NextReply());
    std::vector<double> samples;
    qsizetype i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Form1->CommPortDriver1ReceiveData(replies[i]);
        QCoreApplication::processEvents();
        samples.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        i = (i + 1) % replies.size();
    }
    if (const QString mismatch = TraceMismatch(replies[(i + replies.size() - 1) % replies.size()]); !mismatch.isEmpty())
        return FailCheck(state, mismatch);
    RecordGoalSamples(state, TracedReplyGoal, std::move(samples));
}
[[maybe_unused]] const bool TracedLiveReplyRegistered = RegisterGoalBenchmark("TracedLiveReply", TracedLiveReply, [](BenchmarkOptions* b) {
    b->Unit(benchmark::kMicrosecond);
});

// A live reply as the tool meets it: written whole into the terminal of the
// main window's port, taken by the port's own 5 ms poll, handled and
// repainted, each reply timed from its write to the end of its repaint and
// set against the time its bytes take on the line. The replies come at
// random moments of the poll's period, as a device's do.
void TracedReplyEndToEnd(benchmark::State& state)
{
    LineEnd line;
    if (!ShowTracingEditorOn(state, line))
        return;
    RunningEngine engine;
    std::vector<double> ratios;
    std::vector<double> milliseconds;
    QByteArray reply;
    quint32 random = 2024;
    bool lost = false;
    for (auto _ : state) {
        random = random * 1664525u + 1013904223u;
        const auto at = std::chrono::steady_clock::now() + std::chrono::microseconds(random % 5000);
        while (std::chrono::steady_clock::now() < at)
            QCoreApplication::processEvents();
        reply = engine.NextReply();
        const quint64 handled = Form1->RepliesHandled;
        const auto start = std::chrono::steady_clock::now();
        line.Write(reply);
        const auto deadline = start + std::chrono::seconds(10);
        while (Form1->RepliesHandled == handled && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // the paints the reply caused
        const double taken = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (Form1->RepliesHandled != handled + 1) {
            lost = true;
            break;
        }
        const double wire = reply.size() / LineBytesPerSecond * 1000;
        milliseconds.push_back(taken);
        ratios.push_back(taken / wire);
    }
    Form1->CommPortDriver1->ClosePort();
    if (lost)
        return FailCheck(state, QStringLiteral("a reply written into the terminal was not handled within 10 s"));
    if (const QString mismatch = TraceMismatch(reply); !mismatch.isEmpty())
        return FailCheck(state, mismatch);
    std::sort(milliseconds.begin(), milliseconds.end());
    state.counters["median_ms"] = milliseconds[milliseconds.size() / 2];
    RecordGoalSamples(state, EndToEndGoal, std::move(ratios));
}
[[maybe_unused]] const bool TracedReplyEndToEndRegistered = RegisterGoalBenchmark("TracedReplyEndToEnd", TracedReplyEndToEnd, [](BenchmarkOptions* b) {
    b->Iterations(200)->Unit(benchmark::kMillisecond);
});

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
[[maybe_unused]] const bool CountChangedCellsRegistered = RegisterGoalBenchmark("CountChangedCells", CountChangedCells, [](BenchmarkOptions* b) {
    b->Unit(benchmark::kMicrosecond);
});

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
    // The window's backing store shows the last refresh: what the screen holds
    // now is what the window drawn afresh shows.
    const QImage refreshed = OnScreen(Form3);
    Form3->hide();
    ShowAndPaint(Form3);
    const QImage afresh = OnScreen(Form3);
    Form3->hide();
    if (refreshed.isNull() || refreshed != afresh)
        return FailCheck(state, QStringLiteral("the window does not show the last refresh"));
    // The charts hold the last refresh: its column from 0 rpm up, its row over the pressures.
    const QString column0 = QString::number(Form3->FastLineSeries1->Value(0));
    if (Form3->FastLineSeries1->Count() != MapRows || Form3->Series1->Count() != MapColumns
        || column0 != QLatin1String(TableValue(shown - 1, MapRows - 1))
        || QString::number(Form3->Series1->Value(0)) != QLatin1String(TableValue(0, row - 1)))
        return FailCheck(state, QStringLiteral("the charts do not show the last refresh"));
    RecordGoal(state, GraphGoal, seconds.count() * 1000 / double(state.iterations()));
}
[[maybe_unused]] const bool GraphRefreshRegistered = RegisterGoalBenchmark("GraphRefresh", GraphRefresh, [](BenchmarkOptions* b) {
    b->Unit(benchmark::kMillisecond);
});

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
