/*
 * Reads, fills and generates the text lists of the sensor dialogs' calibration tables.
 */
#include "support/SensorFixture.h"

#include <QLineEdit>

QStringList BoxTexts(const QList<QLineEdit*>& boxes)
{
    QStringList texts;
    for (const QLineEdit* box : boxes)
        texts.append(box->text());
    return texts;
}

void SetBoxTexts(const QList<QLineEdit*>& boxes, const QStringList& texts)
{
    for (int n = 0; n < boxes.size(); ++n)
        boxes[n]->setText(texts.value(n));
}

QStringList Numbers(int first, int step, int count)
{
    QStringList texts;
    // Numbers(10, 5, 3) gives "10", "15", "20".
    for (int i = 0; i < count; ++i)
        texts.append(QString::number(first + step * i));
    return texts;
}
