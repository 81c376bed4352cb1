#pragma once
// The air temperature dialog: the air-temperature sensor's table of degrees
// Celsius for 17 sensor voltages, and the sensor followed live.
#include "toolkit/TTimer.h"
#include "ui_Unit11.h"

#include <QList>
#include <QWidget>

class QLineEdit;

// The text that carries a table value to the device: a negative whole number
// n goes as n + 255 ("-1" as "254", "-100" as "155"), any other whole number
// as given. A text that is no whole number raises the integer conversion error.
QString EncodeSignedByte(const QString& text);
// Change rule of the table boxes: empty is 0, "--" is "-", a lone "-" stays;
// anything else becomes its whole number, clamped to -100..150.
QString CelsiusRule(const QString& text);
// Key filter of the table boxes: digits, "-" and backspace only.
void CelsiusKeyFilter(QChar& key);

class TForm11 : public QWidget, public Ui_TForm11 {
    Q_OBJECT
public:
    TForm11();
    ~TForm11() override;

    TTimer* Timer1; // sensor poll, 100 ms

    // Edit1 .. Edit17: the table rows from "0.00 v" down.
    QList<QLineEdit*> TableBoxes() const;

    void updateline();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void FormClose();
    void Edit1Change(QLineEdit* box);
    void Edit1KeyPress(QChar& key);
    void Edit1Exit(QLineEdit* box);

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TForm11* Form11;
