#pragma once
// Timers that a test drives by hand: held for the helper's life, so that only
// the test's own Tick() runs their handlers, however late the machine runs.
#include "toolkit/TTimer.h"

#include <initializer_list>
#include <vector>

class HeldTimers {
public:
    HeldTimers(std::initializer_list<TTimer*> timers) : timers_(timers)
    {
        for (TTimer* timer : timers_)
            timer->Hold(true);
    }
    ~HeldTimers()
    {
        for (TTimer* timer : timers_)
            timer->Hold(false);
    }
    HeldTimers(const HeldTimers&) = delete;
    HeldTimers& operator=(const HeldTimers&) = delete;

private:
    std::vector<TTimer*> timers_;
};
