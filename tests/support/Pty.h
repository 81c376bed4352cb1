#pragma once
// A pseudo-terminal in raw mode: the device's end (the master, non-blocking),
// the port's end held open so that the application may close and reopen its
// side, and the port's name. Both ends are -1 when it could not be had.
#include <QString>

struct PtyEnds {
    int master = -1;
    int slave = -1;
    QString port;
};
PtyEnds OpenPty();
// Closes whichever ends are open.
void ClosePty(const PtyEnds& ends);
