#include "params/ParamButtons.h"

#include <QApplication>
#include <QStyle>

// Gives the three bottom-row buttons standard icons from the application's style. A null picture
// button is skipped.
void SetParamButtonImages(QAbstractButton* read, QAbstractButton* picture, QAbstractButton* save)
{
    QStyle* style = QApplication::style();
    read->setIcon(style->standardIcon(QStyle::SP_BrowserReload));
    if (picture)
        picture->setIcon(style->standardIcon(QStyle::SP_ComputerIcon));
    save->setIcon(style->standardIcon(QStyle::SP_DialogSaveButton));
}
