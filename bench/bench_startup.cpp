// Start-up to the first painted main window, and the resident memory once
// every window has been shown.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "firmware/Unit15.h"
#include "map/MapRules.h"
#include "map/Unit3.h"
#include "map/Unit4.h"
#include "map/Unit5.h"
#include "params/Unit10.h"
#include "params/Unit11.h"
#include "params/Unit12.h"
#include "params/Unit13.h"
#include "params/Unit14.h"
#include "params/Unit2.h"
#include "params/Unit8.h"
#include "params/Unit9.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {
// Start-up is the mean of the timed iterations, in milliseconds, and must stay below 300.
const Goal StartUpGoal = DeclareGoal({"StartUp", QStringLiteral("start-up to the first painted main window"),
                       QStringLiteral("ms"), GoalSense::Below, 300});
const Goal MemoryGoal = DeclareGoal({"ResidentMemory", QStringLiteral("resident memory, every window shown once"), QStringLiteral("MB"),
                      GoalSense::Below, 80});

// A path set at build time wins; otherwise the program is looked for one folder above this
// benchmark's own folder.
QString ProgramPath()
{
#ifdef KOVA_WRITER_PATH
    return QStringLiteral(KOVA_WRITER_PATH);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../kova-writer");
#endif
}

// A connected tool with the table read and every window shown and painted once.
void ResidentMemory(benchmark::State& state)
{
    // The state to be measured is built before the loop: greeted window, the whole table read, and
    // 200 live replies handled.
    GreetMainWindow();
    ReadTable();
    RunningEngine engine;
    for (int i = 0; i < 200; ++i)
        Form1->CommPortDriver1ReceiveData(engine.NextReply());
    const QList<QWidget*> windows{Form1, Form2, Form3, Form4, Form5, Form8, Form9,
                                  Form10, Form11, Form12, Form13, Form14, Form15};
    qint64 bytes = 0;
    for (auto _ : state) {
        // Memory is read while every window is shown at once, with the graph refreshed so its
        // charts hold data; only then are all but the main window hidden.
        for (QWidget* window : windows)
            ShowAndPaint(window);
        Form3->RefreshGraph(5, 5);
        QCoreApplication::processEvents();
        bytes = ResidentBytes();
        for (QWidget* window : windows)
            if (window != Form1)
                window->hide();
    }
    // A reading of 0 counts as a failure to read the memory, not as a result.
    if (bytes == 0)
        return FailCheck(state, QStringLiteral("the resident memory could not be read"));
    if (Form1->MapSnapshot.size() != MapCells || Form3->Series1->Count() != MapColumns)
        return FailCheck(state, QStringLiteral("the table was not read"));
    // Bytes to megabytes, e.g. 83886080 bytes gives 80 MB.
    RecordGoal(state, MemoryGoal, double(bytes) / (1024.0 * 1024.0));
}
[[maybe_unused]] const bool ResidentMemoryRegistered = RegisterGoalBenchmark("ResidentMemory", ResidentMemory, [](BenchmarkOptions* b) {
    b->Iterations(1);
});

// The program started where this one draws (offscreen, or on the virtual X
// display that the bench script gives it) and ended by itself after its first paint.
void StartUp(benchmark::State& state)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The program is asked to leave after its first paint, so each run ends by itself.
    environment.insert(QStringLiteral("KOVA_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    double total = 0;
    for (auto _ : state) {
        QProcess program;
        program.setProcessEnvironment(environment);
        // Errors show in this console while standard output stays readable for the paint word.
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const auto start = std::chrono::steady_clock::now();
        program.start(ProgramPath(), {});
        // Timed up to the program's word that its main window has painted.
        QByteArray said;
        // Reads until a whole line has come, or until 10 s pass with no output, so a silent
        // program cannot hang the loop.
        while (!said.contains('\n') && program.waitForReadyRead(10000))
            said += program.readAllStandardOutput();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // With manual time, only the span up to the paint word is reported, not the wait for the
        // exit.
        state.SetIterationTime(seconds);
        total += seconds;
        const bool ended = program.waitForFinished(10000);
        // The output must be exactly "painted\n" with a normal exit and code 0; otherwise the
        // process is killed and reaped before failing.
        if (said != "painted\n" || !ended || program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            program.kill();
            program.waitForFinished(3000);
            FailCheck(state, QStringLiteral("the program did not end after its first paint: %1").arg(program.errorString()));
            break;
        }
    }
    // E.g. 1.2 s over 5 iterations records 240 ms.
    if (state.iterations() > 0 && !state.error_occurred())
        RecordGoal(state, StartUpGoal, total * 1000 / double(state.iterations()));
}
[[maybe_unused]] const bool StartUpRegistered = RegisterGoalBenchmark("StartUp", StartUp, [](BenchmarkOptions* b) {
    b->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
});
} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
