#pragma once
// The input signal (IN) dialog.
#include "ui_Unit8.h"

#include <QWidget>

class TForm8 : public QWidget, public Ui_TForm8 {
    Q_OBJECT
public:
    TForm8();
    ~TForm8() override;

};

extern TForm8* Form8;
