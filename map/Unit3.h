#pragma once
// The graph window: a row and a column of the PWM map as line charts.
#include "toolkit/TChart.h"
#include "ui_Unit3.h"

#include <QWidget>

class TForm3 : public QWidget, public Ui_TForm3 {
    Q_OBJECT
public:
    TForm3();
    ~TForm3() override;

    TChartSeries* Series1;         // the row chart's line: one grid row over MAP pressure
    TChartSeries* FastLineSeries1; // the column chart's line: one grid column over engine speed

    // Refills both charts for one grid column and one grid row of the map
    // editor: the column chart first, then the row chart. A cell that is no
    // whole number ends the refill with the conversion error; the points
    // added until then stay.
    void RefreshGraph(int gridColumn, int gridRow);
};

extern TForm3* Form3;
