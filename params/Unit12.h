#pragma once
// The engine rotation dialog.
#include "ui_Unit12.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

// "t", cylinder count, ",", RPM prescale, ",", time correction, "~".
QByteArray WriteEngineRotation(const QString& cylinderCount, const QString& rpmPrescale, const QString& timeCorrection);

class TForm12 : public QWidget, public Ui_TForm12 {
    Q_OBJECT
public:
    TForm12();
    ~TForm12() override;

    void Button1Click(); // "Read"
    void Button2Click(); // "Save"
};

extern TForm12* Form12;
