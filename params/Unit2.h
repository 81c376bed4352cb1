#pragma once
// The main options dialog.
#include "ui_Unit2.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QWidget>

// The main options block as the dialog's controls hold it.
struct MainOptions {
    QString UpdateDelay; // the box's text, sent unchanged
    int Pin3Mode = 1;
    int Pin5Mode = 1;
    int Pin7Mode = 1;
    int Pin9Mode = 1;
    bool OutCutEnabled = false;
    bool AirTempCorrectionEnabled = false;
    bool TpsCorrectionEnabled = false;
};

// "i" and the eight fields, then "~".
QByteArray WriteMainOptions(const MainOptions& options);

// A radio group given top to bottom: the checked button's place counted from 1.
int CheckedNumber(const QList<QRadioButton*>& group);
// Checks the button of that place; a number outside the group leaves it as it was.
void CheckNumber(const QList<QRadioButton*>& group, int number);

class TForm2 : public QWidget, public Ui_TForm2 {
    Q_OBJECT
public:
    TForm2();
    ~TForm2() override;

    // The four groups, each top to bottom.
    QList<QRadioButton*> Pin3Group() const { return {RadioButton1, RadioButton2, RadioButton3}; }
    QList<QRadioButton*> Pin5Group() const { return {RadioButton6, RadioButton4, RadioButton5}; }
    QList<QRadioButton*> Pin7Group() const { return {RadioButton7, RadioButton10}; }
    QList<QRadioButton*> Pin9Group() const { return {RadioButton9, RadioButton8}; }

    MainOptions Options() const;

    void Button1Click(); // "Read Options"
    void Button2Click(); // "Save Options"
};

extern TForm2* Form2;
