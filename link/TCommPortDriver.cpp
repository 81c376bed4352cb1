/*
 * Wraps one QSerialPort. OpenPort applies fixed line settings and starts a timer whose Poll reads
 * what arrived and posts it to the event loop. Deliver then hands each chunk to OnReceiveData
 * inside Guarded. A generation counter, raised by every open and close, tags each posted chunk, so
 * chunks still queued after a close or reopen are dropped. SendText writes and waits on the
 * calling thread.
 */
#include "link/TCommPortDriver.h"

#include "toolkit/Guard.h"

#include <QSerialPort>

TCommPortDriver::TCommPortDriver(QObject* parent) : QObject(parent), port_(new QSerialPort(this))
{
    poll_.setTimerType(Qt::PreciseTimer);
    connect(&poll_, &QTimer::timeout, this, &TCommPortDriver::Poll);
}

TCommPortDriver::~TCommPortDriver() { ClosePort(); }

bool TCommPortDriver::OpenPort()
{
    if (port_->isOpen())
        return true;
    port_->setPortName(PortName);
    // The read buffer plays the part of the input queue: what does not fit
    // stays in the system's queue until it is taken.
    port_->setReadBufferSize(InBufSize);
    if (!port_->open(QIODevice::ReadWrite))
        return false;
    // If the device rejects any setting, the port is closed again and the open fails, so a
    // half-configured port is never polled.
    const bool settled = port_->setBaudRate(BaudRateValue) && port_->setDataBits(QSerialPort::Data8)
        && port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::TwoStop)
        && port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!settled) {
        port_->close();
        return false;
    }
    // DTR and RTS are raised where the device allows it; a pseudo-terminal
    // refuses these requests, which is no error.
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(true);
    port_->clearError();
    port_->clear(QSerialPort::AllDirections);
    // Chunks posted before this open now carry an older generation, and Deliver discards them.
    ++generation_;
    poll_.start(PollingDelay);
    return true;
}

void TCommPortDriver::ClosePort()
{
    poll_.stop();
    ++generation_;
    if (port_->isOpen())
        port_->close();
}

bool TCommPortDriver::IsPortOpen() const { return port_->isOpen(); }

bool TCommPortDriver::SendText(const QByteArray& text)
{
    if (!port_->isOpen())
        return false;
    // After a short write, what was queued is discarded rather than sent later as a partial
    // command.
    if (port_->write(text) != text.size()) {
        port_->clear(QSerialPort::Output);
        return false;
    }
    while (port_->bytesToWrite() > 0) {
        const qint64 before = port_->bytesToWrite();
        // The send fails only when a wait times out with no byte drained. A slow line that keeps
        // making progress keeps waiting.
        if (!port_->waitForBytesWritten(OutputTimeout) && port_->bytesToWrite() >= before) {
            port_->clear(QSerialPort::Output);
            port_->clearError();
            return false;
        }
    }
    return true;
}

qint64 TCommPortDriver::BytesWaiting() const { return port_->bytesAvailable(); }

void TCommPortDriver::Poll()
{
    if (!port_->isOpen())
        return;
    // At most InBufSize bytes are read per tick; the rest stays queued for the next tick.
    const QByteArray chunk = port_->read(InBufSize);
    if (chunk.isEmpty())
        return;
    const quint64 generation = generation_;
    // The chunk and its generation are captured by value, so the queued call does not depend on
    // later reads.
    QMetaObject::invokeMethod(
        this, [this, chunk, generation] { Deliver(chunk, generation); }, Qt::QueuedConnection);
}

void TCommPortDriver::Deliver(const QByteArray& chunk, quint64 generation)
{
    if (generation != generation_ || !OnReceiveData)
        return;
    Guarded([&] { OnReceiveData(chunk); });
}
