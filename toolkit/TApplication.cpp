/*
 * Keeps the global Application pointer on the live application object. The object owns the adopted
 * forms and deletes them when it is destroyed, last adopted first.
 */
#include "toolkit/TApplication.h"

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) { Application = this; }

TApplication::~TApplication()
{
    // Each form is removed from the list before it is deleted, newest first.
    while (!forms_.isEmpty())
        delete forms_.takeLast();
    // The pointer is cleared only if it still refers to this object.
    if (Application == this)
        Application = nullptr;
}

void TApplication::AdoptForm(QWidget* form) { forms_.append(form); }
