#pragma once
// The pictures of a parameter dialog's bottom row: the read button, the
// disabled picture button between, and the save button.
#include <QAbstractButton>

void SetParamButtonImages(QAbstractButton* read, QAbstractButton* picture, QAbstractButton* save);
