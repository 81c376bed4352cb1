/*
 * Sets window flags and fixed sizes so that forms act as fixed windows measured by their client
 * area. For a QMainWindow the client area lies below the menu bar. MenuHeight is the shared
 * correction: SetClientSize adds it and ClientHeight subtracts it.
 */
#include "toolkit/Forms.h"

#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

namespace {
// Returns 0 for a widget that is not a QMainWindow and for a main window without a menu widget;
// otherwise it returns the menu's preferred height from its size hint.
int MenuHeight(const QWidget* window)
{
    auto* main = qobject_cast<const QMainWindow*>(window);
    if (!main || !main->menuWidget())
        return 0;
    return main->menuWidget()->sizeHint().height();
}
} // namespace

void SetFixedWindowFrame(QWidget* window, bool minimiseBox)
{
    // CustomizeWindowHint drops the default decorations, so only the hints listed here show; no
    // maximise hint is ever added.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    if (minimiseBox)
        flags |= Qt::WindowMinimizeButtonHint | Qt::WindowSystemMenuHint;
    window->setWindowFlags(flags);
}

void SetBareWindowFrame(QWidget* window)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

void SetClientSize(QWidget* window, int width, int height)
{
    // The central widget is fixed to exactly the requested size below the menu. For example,
    // 400×300 with a 22-pixel menu gives a 400×322 window.
    if (auto* main = qobject_cast<QMainWindow*>(window); main && main->centralWidget())
        main->centralWidget()->setFixedSize(width, height);
    window->setFixedSize(width, height + MenuHeight(window));
}

int ClientWidth(const QWidget* window) { return window->width(); }

int ClientHeight(const QWidget* window) { return window->height() - MenuHeight(window); }

void ShowWindow(QWidget* window)
{
    // raise and activateWindow bring a window that is already visible to the front, which show
    // alone does not do.
    window->show();
    window->raise();
    window->activateWindow();
}

void ShowLabelsPlain(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}
