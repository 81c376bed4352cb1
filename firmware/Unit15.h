#pragma once
// The firmware update window.
#include "ui_Unit15.h"

#include <QWidget>

class TForm15 : public QWidget, public Ui_TForm15 {
    Q_OBJECT
public:
    TForm15();
    ~TForm15() override;

};

extern TForm15* Form15;
