#pragma once
// The MAP input dialog: the MAP sensor's settings and its kPa calibration
// table, the sensor followed live, and the calibration curve.
#include "toolkit/TChart.h"
#include "toolkit/TTimer.h"
#include "ui_Unit9.h"

#include <QList>
#include <QWidget>

class QLineEdit;

// Change rule of the calibration table boxes: an empty text is 0, the text
// becomes its whole number, clamped to 0..510.
QString MapTableRule(const QString& text);
// Change rule of the three setting boxes: the same, clamped to 0..200.
QString MapSettingRule(const QString& text);
// Key filter of all twenty boxes: digits and backspace only.
void DigitKeyFilter(QChar& key);

class TForm9 : public QWidget, public Ui_TForm9 {
    Q_OBJECT
public:
    TForm9();
    ~TForm9() override;

    TTimer* Timer1;        // sensor poll, 100 ms
    TChartSeries* Series1; // the calibration curve

    // Edit1 .. Edit17: the table rows from "0.00 v" down.
    QList<QLineEdit*> TableBoxes() const;

    void updateline();
    void paint();
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void FormClose();
    void Edit1Change(QLineEdit* box);
    void Edit20Change(QLineEdit* box);
    void Edit1KeyPress(QChar& key);
    void Edit1Exit(QLineEdit* box);

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TForm9* Form9;
