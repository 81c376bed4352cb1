#pragma once
// The MAP input dialog.
#include "toolkit/TTimer.h"
#include "ui_Unit9.h"

#include <QWidget>

class TForm9 : public QWidget, public Ui_TForm9 {
    Q_OBJECT
public:
    TForm9();
    ~TForm9() override;

    TTimer* Timer1; // sensor poll, 100 ms
};

extern TForm9* Form9;
