#pragma once
// Starts the application for a benchmark as the program does (title, every
// window), with a dialog layer that never blocks, then runs the benchmarks.
int RunBenchmarks(int argc, char** argv);
