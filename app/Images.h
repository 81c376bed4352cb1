#pragma once
// The main window's image list: menu entries and tool buttons share pictures by index.
#include <QIcon>

QIcon MainImage(int index);
