// The configuration upload against the device simulator over a pseudo-terminal:
// how much time the upload takes on top of its own pacing of 130 × 10 ms. Each
// upload sends lines the device does not hold yet, and must leave the device
// holding every one of them.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Guard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {

const Goal UploadGoal = DeclareGoal({"UploadOverhead", QStringLiteral("configuration upload overhead over its pacing"), QStringLiteral("pct"),
                      GoalSense::Below, 5});

QString SimPath()
{
#ifdef KOVA_SIM_PATH
    return QStringLiteral(KOVA_SIM_PATH);
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../kova-sim");
#endif
}

// Picks the benchmark's file in the open dialog and notes the final message.
class UploadDialogs final : public TDialogs {
public:
    explicit UploadDialogs(QString fileName) : fileName_(std::move(fileName)) {}
    void ShowMessage(const QString& text) override { loaded = text == "The configuration file is loaded successfully."; }
    void ShowError(const QString& text) override { error = text; }
    bool AskYesNo(const QString&) override { return false; }
    QString OpenFileName(const FileDialogOptions&) override { return fileName_; }
    QString SaveFileName(const FileDialogOptions&) override { return {}; }
    bool loaded = false;
    QString error;

private:
    QString fileName_;
};

// The lines of the upload numbered so: each upload's lines differ from the last one's.
QList<QByteArray> UploadLines(int upload)
{
    QList<QByteArray> lines;
    for (int i = 0; i < TForm1::ConfigLineCount; ++i)
        lines.append("p" + QByteArray::number(i) + "=" + QByteArray::number(i * 37 % 1000) + ",3," + QByteArray::number(upload));
    return lines;
}

// The configuration the simulator holds, one line each.
QList<QByteArray> DeviceLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void UploadOverhead(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("bench.kvx"));
    const QString deviceFile = dir.filePath(QStringLiteral("device.txt"));
    QProcess sim;
    sim.start(SimPath(), {QStringLiteral("--config-out"), deviceFile});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        FailCheck(state, QStringLiteral("kova-sim did not start"));
        return;
    }
    Form1->CommPortDriver1->PortName = QString::fromLocal8Bit(sim.readLine()).trimmed();
    if (!Form1->CommPortDriver1->OpenPort()) {
        FailCheck(state, QStringLiteral("cannot open the simulator's port"));
        return;
    }
    // Greeted and painted, as a user starts an upload; the link's own timers play no part here.
    GreetMainWindow();
    UploadDialogs dialogs(fileName);
    TDialogs* const previous = &InstalledDialogs();
    SetDialogs(&dialogs);

    double total = 0;
    int upload = 0;
    for (auto _ : state) {
        const QList<QByteArray> lines = UploadLines(++upload);
        {
            QFile file(fileName);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                FailCheck(state, QStringLiteral("cannot write the configuration file"));
                break;
            }
            file.write(lines.join("\r\n") + "\r\n");
        }
        dialogs.loaded = false;
        const auto start = std::chrono::steady_clock::now();
        Guarded([] { Form1->U1Click(); });
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        // The device's closing reply ends the transfer; not part of the upload's time.
        const QDeadlineTimer deadline(5000);
        while (!dialogs.loaded && dialogs.error.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        Form1->Timer1->setEnabled(false);
        Form1->Timer2->setEnabled(false);
        if (!dialogs.loaded) {
            FailCheck(state, dialogs.error.isEmpty() ? QStringLiteral("no closing reply") : dialogs.error);
            break;
        }
        // The device closes an upload after a pause too: it must hold every line.
        const QDeadlineTimer written(5000);
        while (DeviceLines(deviceFile) != lines && !written.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (const QList<QByteArray> held = DeviceLines(deviceFile); held != lines) {
            int same = 0;
            for (int i = 0; i < std::min(held.size(), lines.size()); ++i)
                same += held[i] == lines[i] ? 1 : 0;
            FailCheck(state, QStringLiteral("the device holds %1 of the %2 lines uploaded").arg(same).arg(lines.size()));
            break;
        }
    }

    SetDialogs(previous);
    Form1->CommPortDriver1->ClosePort();
    sim.terminate();
    sim.waitForFinished(3000);
    if (state.iterations() > 0 && !state.error_occurred()) {
        const double pacing = TForm1::ConfigLineCount * TForm1::ConfigLinePause / 1000.0;
        const double mean = total / double(state.iterations());
        state.counters["overhead_per_line_us"] = (mean - pacing) / TForm1::ConfigLineCount * 1e6;
        RecordGoal(state, UploadGoal, (mean - pacing) / pacing * 100.0);
    }
}
[[maybe_unused]] const bool UploadOverheadRegistered = RegisterGoalBenchmark("UploadOverhead", UploadOverhead, [](BenchmarkOptions* b) {
    b->UseManualTime()->Iterations(4)->Unit(benchmark::kMillisecond);
});

} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
