#pragma once
// The far end of a pseudo-terminal, driven by the test itself: whatever it
// writes arrives at the application's port, whatever the application sends
// can be read here.
#include "support/Waits.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <thread>

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool IsValid() const { return master_ >= 0; }
    const QString& Port() const { return port_; }
    void Write(const QByteArray& bytes);
    // What has arrived so far, waiting up to timeoutMs for at least minBytes.
    QByteArray Read(int minBytes = 1, int timeoutMs = MustHappenWithin);
    // What arrives before the marker, waiting for the marker; the marker
    // itself and whatever came after it in the same read are dropped.
    QByteArray ReadUpTo(const QByteArray& marker);

    // The device goes away: a thread of its own reads what the application
    // sends and closes this end of the terminal at once when the given number
    // of commands ("~"-ended) has arrived, whatever the application's thread
    // is doing. Writes after that fail.
    void HangUpAfter(int commands);
    // The commands that arrived before the hang-up (waits for it).
    QList<QByteArray> CommandsBeforeHangUp();

private:
    int master_ = -1;
    int slave_ = -1; // held open so the application may close and reopen its side
    QString port_;
    std::thread hangUp_;
    QList<QByteArray> commands_; // written by hangUp_ until it ends

};
