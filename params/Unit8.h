#pragma once
// The input signal (IN) dialog.
#include "ui_Unit8.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

// "u", filter, ",", correction, ",", direction (1 increment, 2 decrement), "~".
QByteArray WriteInputSignal(const QString& filterNoise, const QString& correction, int direction);

class TForm8 : public QWidget, public Ui_TForm8 {
    Q_OBJECT
public:
    TForm8();
    ~TForm8() override;

    void Button1Click(); // "Read"
    void Button2Click(); // "Save"
};

extern TForm8* Form8;
