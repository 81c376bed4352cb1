#pragma once
// The main options dialog.
#include "ui_Unit2.h"

#include <QWidget>

class TForm2 : public QWidget, public Ui_TForm2 {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

};

extern TForm2* Form2;
