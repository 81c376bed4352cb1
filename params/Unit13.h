#pragma once
// The output cut dialog.
#include "ui_Unit13.h"

#include <QWidget>

class TForm13 : public QWidget, public Ui_TForm13 {
    Q_OBJECT
public:
    TForm13();
    ~TForm13() override;

};

extern TForm13* Form13;
