#pragma once
// The main window's link as the tests drive it: replies fed through its
// dispatcher, its port opened on a pseudo-terminal or the simulator, its
// timers kept still.
#include <QByteArray>
#include <QString>

// Bytes from the device, through the dispatcher as the serial component
// delivers them; a failing reply shows the error box.
void Receive(const QByteArray& bytes);

// Points the main window's port at this device and opens it; true once it is open.
bool OpenMainPort(const QString& port);
// Closes the main window's port if it is open.
void CloseMainPort();
// Closes the main window's port if it is open on this device. A device's end
// goes only after it: a terminal freed while the port still holds its lock
// file could be handed to the next test program with the lock still there.
void CloseMainPortOn(const QString& port);

// Everything the main window's port has sent to this device and the test has
// not read yet. The port sends a marker after it and the device reads up to
// the marker: a port sends in order, so nothing sent before this call is
// missed, however slow the machine. Whatever a running timer sends after the
// marker may be dropped.
QByteArray SentSoFar(class PtyPeer& peer);

// "&Main", "&Tables" and "&Corrections" can be opened: each menu and its
// entry in the menu bar are enabled.
bool MainMenusEnabled();
// None of them can: each menu and its entry in the menu bar are disabled.
bool MainMenusDisabled();
// Nothing of the main window works on the link: the port is closed, the poll
// and the liveness watch are stopped, the menus are disabled.
bool MainWindowDisconnected();

// Stops the main window's live-data poll, its liveness watch and its
// one-second pause.
void StopMainTimers();
// The main window as a sensor window finds it: its timers stopped, the poll
// at the greeting period, a greeted link with a device period of 300 ms.
void QuietGreetedMainWindow();
