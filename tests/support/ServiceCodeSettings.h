#pragma once
// A settings file holding the service dialog's codes for the tests, "Kv7"
// and "Kv7q" (the longer begins with the shorter), put in the application's
// place for a test program's run.
#include <QByteArray>
#include <QTemporaryDir>

class ServiceCodeSettings {
public:
    // Writes the file and points the application at it; true when written.
    bool Install();
    // Points the application back at the settings it had before.
    void Restore();

private:
    QTemporaryDir dir_;
    QByteArray saved_;
};
