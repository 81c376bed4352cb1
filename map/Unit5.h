#pragma once
// The updated-cells window: how far the learning from live data has got, cell by cell.
#include "ui_Unit5.h"

#include <QWidget>

class TForm5 : public QWidget, public Ui_TForm5 {
    Q_OBJECT
public:
    TForm5();
    ~TForm5() override;

};

extern TForm5* Form5;
