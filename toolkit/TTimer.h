#pragma once
// A window timer with the toolkit's semantics: setting the period or the
// running state to the value it already has changes nothing; a new value
// starts the count afresh; a period of 0 never ticks; a negative period raises
// "Range check error" and leaves the timer as it was. QTimer alone restarts
// on every start() and spins at period 0.
#include <QObject>
#include <QTimer>
#include <functional>

class TTimer : public QObject {
    Q_OBJECT
public:
    explicit TTimer(QObject* parent = nullptr, int interval = 1000, bool enabled = false);

    int interval() const { return interval_; }
    void setInterval(int ms);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The tick handler; it runs guarded (an exception shows the error box).
    std::function<void()> OnTimer;

    // Runs the tick handler as a real tick would (tests drive timers so).
    void Tick();
    // While held, the timer keeps its period and running state but never
    // ticks by itself: Tick() is the only way its handler runs (tests that
    // drive a timer by hand hold it, so that no real tick runs beside theirs).
    // Letting go starts the count afresh.
    void Hold(bool held);
    // Milliseconds until the next tick, 0 when it is due, -1 when the timer
    // does not run (tests see from it whether the count started afresh).
    int RemainingTime() const { return timer_.remainingTime(); }

private:
    void Update();

    QTimer timer_;
    int interval_;
    bool enabled_;
    bool held_ = false;
};
