#pragma once
// Starts the application for a benchmark as the program does (title, every
// window), with a dialog layer that never blocks, then runs the benchmarks.
// Each benchmark checks that its work was done and records its figure beside
// its goal; the program ends with one line per goal, judged on the median of
// the repetitions, and fails when a check failed.
#include <QByteArray>
#include <QList>
#include <QString>
#include <benchmark/benchmark.h>
#include <vector>

int RunBenchmarks(int argc, char** argv);

// How often each goal's benchmark runs; its goal is judged on the median.
constexpr int GoalRepetitions = 5;

// Registers a goal's benchmark GoalRepetitions times under one name, each
// registration run on its own, and sets each one's options with configure.
// The repetitions are not the library's own: Google Benchmark 1.7.1 crashes
// while it sums up repetitions of which the first failed its check and two
// or more did not, and a check can fail in one repetition only (a busy
// machine). Each run's figure and each failed check reach the goal lines all
// the same. True, for a static initialiser.
using BenchmarkOptions = benchmark::internal::Benchmark;
bool RegisterGoalBenchmark(const char* name, void (*function)(benchmark::State&),
                           void (*configure)(BenchmarkOptions*));

enum class GoalSense { AtMost, Below, AtLeast };

struct Goal {
    const char* Benchmark; // the benchmark function that measures it
    QString Name;  // what is measured, as the final line names it
    QString Unit;  // of the figure and the limit
    GoalSense Sense;
    double Limit;
    QString Display = {}; // where it is drawn, when not where this program draws
};

// Declares a goal, so that the final lines name it even when its check
// fails in every repetition.
Goal DeclareGoal(const Goal& goal);

// Records the figure of one run for the goal and shows it beside the goal in
// the benchmark's line; the figures of the repetitions' final runs count.
void RecordGoal(benchmark::State& state, const Goal& goal, double figure);

// Records one run's samples for the goal: their median is the run's figure,
// and their 90th percentile is shown beside it in the final line.
void RecordGoalSamples(benchmark::State& state, const Goal& goal, std::vector<double> samples);

// A check of the benchmark's work that failed: the benchmark ends with the
// reason and the program's exit status says so.
void FailCheck(benchmark::State& state, const QString& why);

// Where the windows are drawn, for the goal lines: a virtual X display or offscreen.
QString DisplayName();

// The resident memory of this process, in bytes.
qint64 ResidentBytes();

// CPU time in seconds: of the whole process, or of the calling thread alone.
double ProcessCpuSeconds();
double ThreadCpuSeconds();

// The device end of a pseudo-terminal: the main window's port opens the
// other end, and what is written here reaches it as a serial line's bytes do.
class LineEnd {
public:
    LineEnd();
    ~LineEnd();
    LineEnd(const LineEnd&) = delete;
    LineEnd& operator=(const LineEnd&) = delete;
    bool IsValid() const { return master_ >= 0; }
    const QString& Port() const { return port_; }
    // Writes every byte (from any thread); false when the terminal refused them.
    bool Write(const QByteArray& bytes);
    // Takes whatever the tool sent, so that its queue never fills.
    void Drain();

private:
    int master_ = -1;
    int slave_ = -1; // held open so that the port's closing leaves the terminal usable
    QString port_;
};

// The bytes of a live-data reply take this long on the line: 115200 bit/s,
// 11 bits a byte (start bit, 8 data bits, 2 stop bits).
constexpr double LineBytesPerSecond = 115200.0 / 11;

// Shows a window and lets it paint.
void ShowAndPaint(class QWidget* window);

// What the screen shows of the window once its pending paints are done.
class QImage OnScreen(class QWidget* window);

// A read table, the map editor shown (nothing ticked) and painted.
void PrepareEditor();

// The greeted main window and the map editor with "Trace Current" ticked,
// both shown and painted.
void ShowTracingEditor();
// The same with the main window's port open on the line's terminal and the
// map read's command taken off the line; false, with the check failed, when
// there is no terminal or the port would not open.
bool ShowTracingEditorOn(benchmark::State& state, LineEnd& line);

// The grid cells that the screen shows aqua now.
QList<class QPoint> AquaCellsOnScreen();

// Greets the main window as the device does after "Connect", so that it shows
// its connected layout with the live panel; the link's timers stay stopped.
void GreetMainWindow();

// Live-data replies of a running engine: every field the panel shows moves,
// the table cell wanders to a neighbouring cell, and the correction flag
// flips every 50th reply.
class RunningEngine {
public:
    QByteArray NextReply();
    // The fields of the last reply, numbered as the dispatcher splits them.
    const QList<QByteArray>& LastFields() const { return fields_; }
    int Column() const { return column_; }
    int Row() const { return row_; }

private:
    int count_ = 0;
    int column_ = 12;
    int row_ = 12;
    quint32 random_ = 12345;
    QList<QByteArray> fields_;
};

// Empty when the live panel shows what the reply of these fields shows;
// otherwise the first label that differs.
QString LivePanelMismatch(const QList<QByteArray>& fields);

// The benchmarks' table: the value at a device column and row, the device's
// reply carrying one column, and a whole read of the table through the
// dispatcher as the editor's "Read Map" starts it.
QByteArray TableValue(int column, int row);
QByteArray ColumnReply(int column);
void ReadTable();
