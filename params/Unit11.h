#pragma once
// The air temperature dialog.
#include "toolkit/TTimer.h"
#include "ui_Unit11.h"

#include <QWidget>

class TForm11 : public QWidget, public Ui_TForm11 {
    Q_OBJECT
public:
    TForm11();
    ~TForm11() override;

    TTimer* Timer1; // sensor poll, 100 ms
};

extern TForm11* Form11;
