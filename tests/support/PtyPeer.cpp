/*
 * Plays the device on a pseudo-terminal's master end. Write and Read use the master from the
 * test's thread. HangUpAfter instead hands it to a thread that collects '~'-ended commands and
 * then closes it. That thread fills commands_, so CommandsBeforeHangUp joins it before reading.
 */
#include "support/PtyPeer.h"

#include "support/LinkFixture.h"
#include "support/Pty.h"

#include <QElapsedTimer>
#include <QTest>
#include <poll.h>
#include <unistd.h>

PtyPeer::PtyPeer()
{
    const PtyEnds ends = OpenPty();
    master_ = ends.master;
    slave_ = ends.slave;
    port_ = ends.port;
}

PtyPeer::~PtyPeer()
{
    // The application's port is closed before the terminal's ends go, and the thread is joined
    // before the master is closed again.
    CloseMainPortOn(port_);
    if (hangUp_.joinable())
        hangUp_.join();
    ClosePty({master_, slave_, port_});
}

void PtyPeer::Write(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // The non-blocking master may accept part of the bytes or none; the 1 ms wait runs the
        // event loop so the application can drain them.
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0)
            done += n;
        else
            QTest::qWait(1);
    }
}

void PtyPeer::HangUpAfter(int commands)
{
    hangUp_ = std::thread([this, commands] {
        QByteArray pending;
        // Only idle poll timeouts add to waited, so the thread gives up after MustHappenWithin ms
        // without input.
        for (int waited = 0; commands_.size() < commands && waited < MustHappenWithin;) {
            pollfd readable{master_, POLLIN, 0};
            if (::poll(&readable, 1, 10) <= 0) {
                waited += 10;
                continue;
            }
            char buf[4096];
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                continue;
            pending.append(buf, n);
            qsizetype end;
            // A command is everything up to and including '~'; leftovers wait in pending, and
            // bytes beyond the count are dropped with the terminal.
            while (commands_.size() < commands && (end = pending.indexOf('~')) >= 0) {
                commands_.append(pending.left(end + 1));
                pending.remove(0, end + 1);
            }
        }
        ::close(master_);
        // From here IsValid is false.
        master_ = -1;
    });
}

QList<QByteArray> PtyPeer::CommandsBeforeHangUp()
{
    if (hangUp_.joinable())
        hangUp_.join();
    return commands_;
}

QByteArray PtyPeer::Read(int minBytes, int timeoutMs)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // Empty reads wait 2 ms in the event loop, so the application can send in the meantime.
    while (got.size() < minBytes && timer.elapsed() < timeoutMs) {
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0)
            got.append(buf, n);
        else
            QTest::qWait(2);
    }
    return got;
}

QByteArray PtyPeer::ReadUpTo(const QByteArray& marker)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    // Each Read waits for at least one byte; without the marker the result is everything read plus
    // "<no marker>".
    while (!got.contains(marker) && timer.elapsed() < MustHappenWithin)
        got += Read(1, MustHappenWithin);
    const qsizetype end = got.indexOf(marker);
    return end < 0 ? got + "<no marker>" : got.left(end);
}
