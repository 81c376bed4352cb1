#pragma once
// The service dialog.
#include "ui_Unit14.h"

#include <QWidget>

class TForm14 : public QWidget, public Ui_TForm14 {
    Q_OBJECT
public:
    TForm14();
    ~TForm14() override;

};

extern TForm14* Form14;
