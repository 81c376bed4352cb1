// The map editor's work on every live-data reply (trace repaint of the whole
// grid and the learning step) and the change count that runs after every edit.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "map/MapRules.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "map/Unit5.h"

#include <QCoreApplication>
#include <QList>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

constexpr double SensorPollSeconds = 0.5; // the live-data poll while a sensor window is open

// A read table, the editor shown with "Trace Current" and "! Simple map rewrite" ticked.
void PrepareEditor()
{
    Form4->Button2Click();
    for (int c = 0; c < MapColumns; ++c) {
        QByteArray reply = "e" + QByteArray::number(c);
        for (int r = 0; r < MapRows; ++r)
            reply += "," + QByteArray::number((c * 7 + r * 11) % 250);
        Form1->CommPortDriver1ReceiveData(reply + "~");
    }
    Form4->show();
    Form4->CheckBox2->setChecked(true);
    QCoreApplication::processEvents();
}

// One live-data reply per table cell, in column order.
QList<QByteArray> LiveReplies()
{
    QList<QByteArray> replies;
    for (int c = 0; c < MapColumns; ++c)
        for (int r = 0; r < MapRows; ++r)
            replies.append("r101,2345,1500," + QByteArray::number(100 + r) + ",130," + QByteArray::number(c) + ","
                           + QByteArray::number(r) + ",45,0,1,1000,23~");
    return replies;
}

// Once every cell is learned the counters start afresh (as "clear cells info"
// does), so that each reply still takes a sample; rare enough not to count.
void ResetWhenAllLearned()
{
    if (Form1->RewrittenCount >= MapCells)
        Form4->Button3Click();
}

// The sensor-window poll period over the cost of one reply.
void SetRatioCounter(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.counters["poll_period_ratio"] = SensorPollSeconds / (seconds.count() / double(state.iterations()));
}

// The whole handling of a live-data reply from the receive event on, with the
// main window shown too and every repaint it causes.
void LiveDataReplyWithTraceAndLearning(benchmark::State& state)
{
    PrepareEditor();
    Form1->show();
    const QList<QByteArray> replies = LiveReplies();
    qsizetype i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ResetWhenAllLearned();
        Form1->CommPortDriver1ReceiveData(replies[i]);
        QCoreApplication::processEvents();
        i = (i + 1) % replies.size();
    }
    SetRatioCounter(state, start);
    Form1->hide();
    if (Form1->LiveCellKey == 0)
        state.SkipWithError("the live-data reply did not reach the map editor");
}
BENCHMARK(LiveDataReplyWithTraceAndLearning)->Unit(benchmark::kMicrosecond);

// The map editor's share of it: the whole-grid repaint and the learning step.
void TraceAndLearnStep(benchmark::State& state)
{
    PrepareEditor();
    int cell = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ResetWhenAllLearned();
        Form1->LiveColumn = cell / MapRows;
        Form1->LiveRow = cell % MapRows;
        Form1->LiveCellKey = cell + 1;
        Form1->LiveOutPwm = 100 + cell % 50;
        Form4->TraceAndLearnStep();
        cell = (cell + 1) % MapCells;
    }
    SetRatioCounter(state, start);
}
BENCHMARK(TraceAndLearnStep)->Unit(benchmark::kMicrosecond);

void CountChangedCells(benchmark::State& state)
{
    PrepareEditor();
    Form4->SetCell(35, 25, QStringLiteral("7"));
    for (auto _ : state)
        Form4->CountChangedCells();
    benchmark::DoNotOptimize(Form4->ChangedCount);
}
BENCHMARK(CountChangedCells)->Unit(benchmark::kMicrosecond);

// A key or cell selection while the graph window is open: both charts refilled
// and drawn.
void GraphRefresh(benchmark::State& state)
{
    PrepareEditor();
    Form3->show();
    int column = 1;
    for (auto _ : state) {
        Form3->RefreshGraph(column, 1 + column % MapRows);
        QCoreApplication::processEvents();
        column = column % MapColumns + 1;
    }
    Form3->hide();
}
BENCHMARK(GraphRefresh)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
