/*
 * Holds one securely seeded generator, created on first use and shared by every caller.
 */
#include "toolkit/Random.h"

QRandomGenerator& ProgramRandom()
{
    static QRandomGenerator generator = QRandomGenerator::securelySeeded();
    return generator;
}

// bounded excludes its upper bound, hence high + 1: RandomRange(1, 6) yields 1 to 6.
int RandomRange(int low, int high) { return ProgramRandom().bounded(low, high + 1); }
