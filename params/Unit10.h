#pragma once
// The throttle input dialog.
#include "toolkit/TTimer.h"
#include "ui_Unit10.h"

#include <QWidget>

class TForm10 : public QWidget, public Ui_TForm10 {
    Q_OBJECT
public:
    TForm10();
    ~TForm10() override;

    TTimer* Timer1; // sensor poll, 100 ms
};

extern TForm10* Form10;
