#pragma once
// How long a test waits for something that must happen (a reply, a timer's
// tick, a child process's end): so long that only a fault reaches it, however
// busy the machine. A wait ends as soon as its condition holds, so a long
// bound costs a passing test nothing.
constexpr int MustHappenWithin = 60000; // ms
