#pragma once
// The application's one pseudo-random generator.
#include <QRandomGenerator>

QRandomGenerator& ProgramRandom();
// A whole number from low to high, both included, drawn evenly.
int RandomRange(int low, int high);
