// The receive path as the tool lives it: a saturated line of live data
// through the port's own 5 ms poll, with the map editor open and tracing, and
// what it costs the tool's processor time. Beside it, the reply parser's own
// throughput: a running engine's live data with a whole map read among them,
// in full port reads, through the dispatcher and its handlers.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "map/MapRules.h"
#include "map/Unit4.h"

#include <QCoreApplication>
#include <QPoint>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {
constexpr qsizetype PortRead = 4056;       // the most one receive event delivers
constexpr int LiveRepliesPerPass = 400;
constexpr double LineSeconds = 2;          // of a saturated line, per run

const Goal ReceivePathGoal = DeclareGoal({"ReceivePath", QStringLiteral("receive path, a saturated line of live data through the 5 ms poll, map editor open and tracing"),
                           QStringLiteral("pct_of_a_core"), GoalSense::AtMost, 8});

// Live replies written into the terminal as the line carries them: each whole
// at the moment the line would have brought its last byte. The tool's
// processor time is the process's less this writer's own.
void ReceivePath(benchmark::State& state)
{
    LineEnd line;
    if (!ShowTracingEditorOn(state, line))
        return;
    RunningEngine engine;
    QList<QByteArray> replies;
    qsizetype bytes = 0;
    while (bytes < LineSeconds * LineBytesPerSecond) {
        replies.append(engine.NextReply());
        bytes += replies.last().size();
    }
    const QList<QByteArray> last = engine.LastFields();
    double share = 0;
    QString failure;
    for (auto _ : state) {
        const quint64 handledBefore = Form1->RepliesHandled;
        std::atomic<double> writerCpu{0};
        std::atomic<bool> written{true};
        const double cpuBefore = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        std::thread writer([&] {
            qsizetype sent = 0;
            for (const QByteArray& reply : replies) {
                sent += reply.size();
                std::this_thread::sleep_until(start + std::chrono::duration<double>(double(sent) / LineBytesPerSecond));
                if (!line.Write(reply))
                    written = false;
            }
            writerCpu = ThreadCpuSeconds();
        });
        const auto deadline = start + std::chrono::duration<double>(LineSeconds * 5 + 10);
        while (Form1->RepliesHandled - handledBefore < quint64(replies.size())
               && std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::processEvents(); // the paints of the last reply
        writer.join();
        const double cpu = ProcessCpuSeconds() - cpuBefore - writerCpu;
        const quint64 handled = Form1->RepliesHandled - handledBefore;
        if (!written || handled != quint64(replies.size())) {
            failure = QStringLiteral("%1 of %2 replies handled").arg(handled).arg(replies.size());
            break;
        }
        share = cpu / (double(bytes) / LineBytesPerSecond) * 100;
    }
    const QPoint live(last[5].toInt() + 1, last[6].toInt() + 1);
    if (failure.isEmpty())
        failure = LivePanelMismatch(last);
    if (failure.isEmpty() && AquaCellsOnScreen() != QList<QPoint>{live})
        failure = QStringLiteral("the trace does not show the last reply's cell");
    Form1->CommPortDriver1->ClosePort();
    Form4->CheckBox1->setChecked(false);
    Form4->hide();
    if (!failure.isEmpty())
        return FailCheck(state, failure);
    state.counters["replies"] = double(replies.size());
    RecordGoal(state, ReceivePathGoal, share);
}
[[maybe_unused]] const bool ReceivePathRegistered = RegisterGoalBenchmark("ReceivePath", ReceivePath, [](BenchmarkOptions* b) {
    b->Iterations(1)->Unit(benchmark::kMillisecond);
});

struct Stream {
    QList<QByteArray> Reads;      // as the port delivers them, at most PortRead bytes each
    QList<int> RepliesEnded;      // per read: the replies whose "~" it holds
    QList<QString> ShownSpeed;    // per read: the engine speed the panel shows after it
    QList<QByteArray> LastFields; // of the stream's last live reply
    qsizetype Bytes = 0;
    int Replies = 0;
};

// Live data with a whole map read in between, cut as full port reads.
Stream MakeStream()
{
    RunningEngine engine;
    QByteArray bytes;
    QList<std::pair<qsizetype, QString>> ends; // where each reply ends, and the speed shown from then on
    QString speed;
    auto live = [&] {
        bytes += engine.NextReply();
        speed = QString::fromLatin1(engine.LastFields()[2]);
        ends.append({bytes.size(), speed});
    };
    for (int i = 0; i < LiveRepliesPerPass / 2; ++i)
        live();
    for (int c = 0; c < MapColumns; ++c) {
        bytes += ColumnReply(c);
        ends.append({bytes.size(), speed});
    }
    for (int i = LiveRepliesPerPass / 2; i < LiveRepliesPerPass; ++i)
        live();
    Stream stream;
    stream.Bytes = bytes.size();
    stream.Replies = int(ends.size());
    stream.LastFields = engine.LastFields();
    qsizetype next = 0;
    for (qsizetype at = 0; at < bytes.size(); at += PortRead) {
        stream.Reads.append(bytes.mid(at, PortRead));
        int ended = 0;
        while (next < ends.size() && ends[next].first <= at + PortRead) {
            ++ended;
            ++next;
        }
        stream.RepliesEnded.append(ended);
        stream.ShownSpeed.append(next > 0 ? ends[next - 1].second : QString());
    }
    return stream;
}

// Empty when the map read of the stream reached the snapshot and the grid.
QString MapReadMismatch()
{
    if (Form1->MapSnapshot.size() != MapCells)
        return QStringLiteral("the map read stored %1 cells").arg(Form1->MapSnapshot.size());
    for (int c = 0; c < MapColumns; ++c)
        for (int r = 0; r < MapRows; ++r)
            if (Form1->MapSnapshot[MapCellIndex(c, r)] != QLatin1String(TableValue(c, r))
                || Form4->Cell(c + 1, r + 1) != QLatin1String(TableValue(c, r)))
                return QStringLiteral("map cell [%1,%2] was not stored").arg(c).arg(r);
    return {};
}

// The parser's throughput: how many times faster than the line it takes the
// bytes, when they come in full port reads. A figure without a goal: the tool
// never receives more than one full read per poll.
void ParserThroughput(benchmark::State& state)
{
    const Stream stream = MakeStream();
    GreetMainWindow();
    // After every read the panel shows the last live reply's speed, and the
    // dispatcher has handled every reply whose end the read brought.
    const quint64 handledBefore = Form1->RepliesHandled;
    qint64 expected = 0;
    bool behind = false;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Form1->MapSnapshot.clear(); // as every map read starts
        for (qsizetype i = 0; i < stream.Reads.size() && !behind; ++i) {
            Form1->CommPortDriver1ReceiveData(stream.Reads[i]);
            QCoreApplication::processEvents(); // the paints the read caused
            expected += stream.RepliesEnded[i];
            behind = Form1->Label7->text() != stream.ShownSpeed[i]
                || Form1->RepliesHandled - handledBefore != quint64(expected);
        }
        if (behind) {
            FailCheck(state, QStringLiteral("the dispatcher or the live panel fell behind the replies it was sent"));
            break;
        }
    }
    if (behind)
        return;
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * stream.Bytes);
    const quint64 handled = Form1->RepliesHandled - handledBefore;
    state.counters["replies"] = double(handled);
    if (handled != quint64(state.iterations()) * stream.Replies || !Form1->ReplyBuffer.isEmpty())
        return FailCheck(state, QStringLiteral("%1 of %2 replies handled").arg(handled).arg(qint64(state.iterations()) * stream.Replies));
    if (const QString mismatch = LivePanelMismatch(stream.LastFields); !mismatch.isEmpty())
        return FailCheck(state, mismatch);
    if (const QString mismatch = MapReadMismatch(); !mismatch.isEmpty())
        return FailCheck(state, mismatch);
    // How many times faster than the serial line can deliver the bytes.
    state.counters["x_line_rate"] = double(state.iterations() * stream.Bytes) / seconds.count() / LineBytesPerSecond;
}
BENCHMARK(ParserThroughput)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
