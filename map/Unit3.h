#pragma once
// The graph window: a row and a column of the PWM map as line charts.
#include "ui_Unit3.h"

#include <QWidget>

class TForm3 : public QWidget, public Ui_TForm3 {
    Q_OBJECT
public:
    TForm3();
    ~TForm3() override;

    // Refills both charts for one grid column and one grid row of the map editor.
    void RefreshGraph(int gridColumn, int gridRow);
};

extern TForm3* Form3;
