// The receive path: the bytes of a running engine's live data, with a whole
// map read among them, through the reply dispatcher and its handlers, on a
// greeted main window whose live panel is shown and painted.
#include "app/Unit1.h"
#include "bench/BenchApp.h"
#include "map/MapRules.h"
#include "map/Unit4.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <chrono>

namespace {
constexpr double LineRate = 115200.0 / 11; // bytes per second at 8 data bits, 2 stop bits
constexpr qsizetype PortRead = 4056;       // the most one receive event delivers
constexpr int LiveRepliesPerPass = 400;

const Goal ReceivePathGoal = DeclareGoal({"ReceivePath", QStringLiteral("receive path, moving live data, main window shown"),
                           QStringLiteral("x_line_rate"), GoalSense::AtLeast, 1000});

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

void ReceivePath(benchmark::State& state)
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
    RecordGoal(state, ReceivePathGoal, double(state.iterations() * stream.Bytes) / seconds.count() / LineRate);
}
BENCHMARK(ReceivePath)->Unit(benchmark::kMillisecond)->Repetitions(GoalRepetitions);
} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
