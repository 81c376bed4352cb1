/*
 * Keeps the wanted period, running state and hold flag in its own fields and derives the QTimer
 * from them: every change that matters ends in Update, which stops the QTimer and starts it again
 * only when all three allow a tick.
 */
#include "toolkit/TTimer.h"

#include "toolkit/Exceptions.h"
#include "toolkit/Guard.h"

TTimer::TTimer(QObject* parent, int interval, bool enabled)
    : QObject(parent), interval_(interval), enabled_(enabled)
{
    timer_.setTimerType(Qt::PreciseTimer);
    // Real ticks go through Tick, so they run the handler exactly as a test's own call does.
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
    Update();
}

void TTimer::setInterval(int ms)
{
    if (ms < 0)
        throw ERangeError();
    if (ms == interval_)
        return;
    interval_ = ms;
    Update();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Update();
}

void TTimer::Tick()
{
    if (OnTimer)
        Guarded(OnTimer);
}

void TTimer::Hold(bool held)
{
    held_ = held;
    Update();
}

void TTimer::Update()
{
    timer_.stop();
    if (enabled_ && interval_ > 0 && !held_)
        timer_.start(interval_);
}
