#pragma once
// Program start-up.

// Constructs the application, initialises it, creates the windows and runs
// the message loop until the main window is closed.
int ProgramMain(int argc, char** argv);
// The title "KOVA Writer 1.5.0.0" and what else comes before the windows.
void InitApplication();
// Creates every window once, hidden, main window first.
void CreateForms();
