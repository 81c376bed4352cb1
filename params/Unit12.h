#pragma once
// The engine rotation dialog.
#include "ui_Unit12.h"

#include <QWidget>

class TForm12 : public QWidget, public Ui_TForm12 {
    Q_OBJECT
public:
    TForm12();
    ~TForm12() override;

};

extern TForm12* Form12;
