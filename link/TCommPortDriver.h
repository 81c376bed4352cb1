#pragma once
// The serial-port component: one port, line settings fixed for the device
// (115200 bit/s, 8 data bits, no parity, 2 stop bits, no handshake), a 5 ms
// receive poll on the user-interface thread and a send that gives up after
// 100 ms without progress.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class QSerialPort;

class TCommPortDriver : public QObject {
    Q_OBJECT
public:
    explicit TCommPortDriver(QObject* parent = nullptr);
    ~TCommPortDriver() override;

    // Settings.
    QString PortName;
    int BaudRateValue = 115200;
    int InBufSize = 4056;
    int OutBufSize = 4056;
    int PollingDelay = 5;    // ms
    int OutputTimeout = 100; // ms

    bool OpenPort();
    void ClosePort();
    bool IsPortOpen() const;
    // Writes every byte in order; false when the port is closed or no byte
    // could be written for OutputTimeout ms.
    bool SendText(const QByteArray& text);

    // The receive event: each chunk of at most InBufSize bytes, in order. It
    // is called from the event loop, never inside the poll's own tick, so a
    // modal box opened by the handler does not stop the poll.
    std::function<void(const QByteArray&)> OnReceiveData;

    // Bytes waiting in the port's own queue (for tests and diagnostics).
    qint64 BytesWaiting() const;

private:
    void Poll();
    void Deliver(const QByteArray& chunk, quint64 generation);

    QSerialPort* port_;
    QTimer poll_;
    quint64 generation_ = 0; // a close drops chunks not yet delivered
};
