// The receive path: bytes from the port through the reply dispatcher and the
// handlers, and the live-data handling on a shown main window.
#include "app/Unit1.h"
#include "bench/BenchApp.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {
constexpr double LineRate = 115200.0 / 11; // bytes per second at 8 data bits, 2 stop bits
constexpr double SensorPollSeconds = 0.5;

QByteArray LiveReply(int i)
{
    return QByteArray("r") + QByteArray::number(60 + i % 90) + "," + QByteArray::number(1000 + i % 3000) + ","
        + QByteArray::number(800 + i * 7 % 6000) + ",128,130," + QByteArray::number(i % 35) + ","
        + QByteArray::number(i % 25) + ",45,0,1,1000,23~";
}

QByteArray ColumnReply(int column)
{
    QByteArray reply = "e" + QByteArray::number(column);
    for (int row = 0; row < 25; ++row)
        reply += "," + QByteArray::number((column * 7 + row * 3) % 256);
    return reply + "~";
}

// A realistic stream: live data with a whole map read in between, cut into
// chunks of 1 to 64 bytes as a serial port delivers them.
QList<QByteArray> Chunks()
{
    QByteArray stream;
    for (int i = 0; i < 200; ++i)
        stream += LiveReply(i);
    for (int c = 0; c < 35; ++c)
        stream += ColumnReply(c);
    for (int i = 200; i < 400; ++i)
        stream += LiveReply(i);
    QRandomGenerator random(7);
    QList<QByteArray> chunks;
    for (qsizetype at = 0; at < stream.size();) {
        const int length = int(random.bounded(1, 65));
        chunks.append(stream.mid(at, length));
        at += length;
    }
    return chunks;
}

void ReceivePath(benchmark::State& state)
{
    const QList<QByteArray> chunks = Chunks();
    qsizetype bytes = 0;
    for (const QByteArray& chunk : chunks)
        bytes += chunk.size();
    Form1->hide();
    for (auto _ : state) {
        for (const QByteArray& chunk : chunks)
            Form1->CommPortDriver1ReceiveData(chunk);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["line_rate_ratio"] = benchmark::Counter(double(state.iterations() * bytes) / LineRate,
                                                           benchmark::Counter::kIsRate);
}
BENCHMARK(ReceivePath)->Unit(benchmark::kMillisecond);

void LiveDataOnShownWindow(benchmark::State& state)
{
    Form1->show();
    int i = 0;
    for (auto _ : state) {
        Form1->CommPortDriver1ReceiveData(LiveReply(i++));
        QCoreApplication::processEvents(); // the repaint it causes
    }
    Form1->hide();
    // Replies per 500 ms sensor poll period that one core could handle.
    state.counters["poll_period_ratio"] = benchmark::Counter(double(state.iterations()) * SensorPollSeconds,
                                                             benchmark::Counter::kIsRate);
}
BENCHMARK(LiveDataOnShownWindow)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
