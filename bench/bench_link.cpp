// The receive path: bytes from the port through the reply dispatcher and the
// handlers, and the live-data handling on a shown main window.
#include "app/Unit1.h"
#include "bench/BenchApp.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <chrono>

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
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Form1->MapSnapshot.clear(); // as every map read starts
        for (const QByteArray& chunk : chunks)
            Form1->CommPortDriver1ReceiveData(chunk);
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * bytes);
    // How many times faster than the serial line can deliver the bytes.
    state.counters["line_rate_ratio"] = double(state.iterations() * bytes) / seconds.count() / LineRate;
}
BENCHMARK(ReceivePath)->Unit(benchmark::kMillisecond);

void LiveDataOnShownWindow(benchmark::State& state)
{
    Form1->show();
    int i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Form1->CommPortDriver1ReceiveData(LiveReply(i++));
        QCoreApplication::processEvents(); // the repaint it causes
    }
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    Form1->hide();
    // The 500 ms sensor-window poll period over the cost of one reply.
    state.counters["poll_period_ratio"] = SensorPollSeconds / (seconds.count() / double(state.iterations()));
}
BENCHMARK(LiveDataOnShownWindow)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
