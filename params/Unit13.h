#pragma once
// The output cut dialog.
#include "ui_Unit13.h"

#include <QByteArray>
#include <QString>
#include <QWidget>

// The change rule of the maximum-value box: the text the box must hold for
// this text (empty gives "0", a whole number is written plainly and kept
// within 0..255). A text that is no whole number raises the conversion error.
QString CutMaximumText(const QString& text);
// Points of the device's 8-bit scale as volts, 0.019 V a point, in the
// shortest decimal form with the user's decimal separator.
QString PointsToVolts(int points);
// The limit readout: "~", the volts, " v.".
QString CutLimitReadout(int points);
// "w", the box's text, "~".
QByteArray WriteOutCut(const QString& cutMaximum);

class TForm13 : public QWidget, public Ui_TForm13 {
    Q_OBJECT
public:
    TForm13();
    ~TForm13() override;

    void Button1Click();             // "Read"
    void Button2Click();             // "Save"
    void Edit1Change();              // change rule
    void Edit1KeyPress(QChar& key);   // key filter
    void Edit1Exit();                // exit rule

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

extern TForm13* Form13;
