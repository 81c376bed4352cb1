/*
 * Opens a POSIX pseudo-terminal: the master becomes the test's end, and the slave's path becomes
 * the port name. The slave is set raw so bytes pass without line editing or echo. The master is
 * made non-blocking, so a read with nothing waiting returns at once.
 */
#include "support/Pty.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyEnds OpenPty()
{
    PtyEnds ends;
    ends.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (ends.master < 0)
        return ends;
    if (grantpt(ends.master) != 0 || unlockpt(ends.master) != 0) {
        ::close(ends.master);
        ends.master = -1;
        return ends;
    }
    ends.port = QString::fromLocal8Bit(ptsname(ends.master));
    ends.slave = ::open(ptsname(ends.master), O_RDWR | O_NOCTTY);
    termios tio{};
    // A slave that failed to open stays -1 and is left in its default mode.
    if (ends.slave >= 0 && tcgetattr(ends.slave, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(ends.slave, TCSANOW, &tio);
    }
    fcntl(ends.master, F_SETFL, fcntl(ends.master, F_GETFL) | O_NONBLOCK);
    return ends;
}

void ClosePty(const PtyEnds& ends)
{
    if (ends.slave >= 0)
        ::close(ends.slave);
    if (ends.master >= 0)
        ::close(ends.master);
}
