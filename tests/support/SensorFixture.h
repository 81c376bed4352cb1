#pragma once
// The sensor dialogs' calibration tables as the tests fill and read them.
#include <QList>
#include <QStringList>

class QLineEdit;

// The boxes' texts, top to bottom.
QStringList BoxTexts(const QList<QLineEdit*>& boxes);
// Puts these texts into the boxes, top to bottom; an empty text where the list ends.
void SetBoxTexts(const QList<QLineEdit*>& boxes, const QStringList& texts);
// count whole numbers as texts: first, then step apart.
QStringList Numbers(int first, int step, int count = 17);
