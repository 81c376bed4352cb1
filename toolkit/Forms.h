#pragma once
// Window helpers shared by the program's forms.
#include <QWidget>

// A fixed single-border window whose title bar holds the close box, plus the
// minimise box when asked; no maximise box, no resizing.
void SetFixedWindowFrame(QWidget* window, bool minimiseBox = false);
// A window with a title bar but no buttons at all.
void SetBareWindowFrame(QWidget* window);

// Fixes the size of a window from its client area. The client area of a window
// with a menu bar is the area below the menu bar (tool bar and status bar included).
void SetClientSize(QWidget* window, int width, int height);
int ClientWidth(const QWidget* window);
int ClientHeight(const QWidget* window);

// Shows a modeless window, or brings it to the front when it is already shown.
void ShowWindow(QWidget* window);

// Every label of the window shows its text exactly, as plain text: a device's
// or a file's text that looks like markup is not rendered.
void ShowLabelsPlain(QWidget* window);
