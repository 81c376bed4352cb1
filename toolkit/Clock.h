#pragma once
// One monotonic clock for the program's time stamps (such as the time of the
// last device reply). Tests advance it instead of waiting.
#include <QtGlobal>

namespace Clock {
// Milliseconds on a monotonic scale.
qint64 Now();
// Moves the clock forward (tests only).
void Advance(qint64 ms);
} // namespace Clock
