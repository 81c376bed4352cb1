/*
 * Counts milliseconds from a monotonic timer that starts on first use, adds a million, and adds
 * whatever Advance has added so far.
 */
#include "toolkit/Clock.h"

#include <QElapsedTimer>

namespace {
QElapsedTimer& Base()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
qint64 offset = 0;
} // namespace

qint64 Clock::Now() { return Base().elapsed() + offset + 1000000; }

void Clock::Advance(qint64 ms) { offset += ms; }
