#pragma once
// The throttle input dialog: the throttle's calibration limits, the signal
// followed live, and the automatic search for the limits.
#include "toolkit/TTimer.h"
#include "ui_Unit10.h"

#include <QWidget>

// The voltage of a raw throttle reading r (0..255 over 0..5 V): r * 500 div
// 255, then divided by 100, in the shortest decimal form. A product beyond
// 32 bits raises "Integer overflow".
QString RawToVolts(int raw);
// One step of the automatic calibration: widens the limits to the reading.
void TrackCalibration(int reading, int& calMin, int& calMax);

class TForm10 : public QWidget, public Ui_TForm10 {
    Q_OBJECT
public:
    TForm10();
    ~TForm10() override;

    TTimer* Timer1; // sensor poll and calibration tick, 100 ms
    TTimer* Timer2; // ends the calibration window, 5000 ms

    // The lowest and highest reading of the running calibration.
    int cal_min = 255;
    int cal_max = 0;

    void button3Click();
    void Button2Click();
    void Timer1Timer();
    void Timer2Timer();
    void CheckBox1Click();
    void FormClose();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void SetCalibrating(bool calibrating);
};

extern TForm10* Form10;
