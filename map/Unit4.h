#pragma once
// The map editor: the PWM map as a grid of 35 pressure columns by 25 speed rows.
#include "toolkit/TTimer.h"
#include "ui_Unit4.h"

#include <QMainWindow>

class TForm4 : public QMainWindow, public Ui_TForm4 {
    Q_OBJECT
public:
    TForm4();
    ~TForm4() override;

    TTimer* Timer1; // whole-map save, 100 ms

    // Run by the live-data handling after it has stored the live cell: the
    // trace repaint and the learning from live data.
    void TraceAndLearnStep();
};

extern TForm4* Form4;
