/*
 * Install saves KOVA_WRITER_SETTINGS and writes an ini file with the two codes' hashes into a
 * temporary folder. It then points the variable at that file and reloads. Restore puts the saved
 * value back and reloads, so it belongs after Install.
 */
#include "support/ServiceCodeSettings.h"

#include "params/Unit14.h"
#include "toolkit/Settings.h"

#include <QFile>

bool ServiceCodeSettings::Install()
{
    saved_ = qgetenv("KOVA_WRITER_SETTINGS");
    QFile ini(dir_.filePath("kova-writer.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    // The file holds AccessCodeHash results, never the plain codes.
    ini.write("[General]\nServiceCodeShort=" + AccessCodeHash("Kv7", "a1").toLatin1()
              + "\nServiceCodeLong=" + AccessCodeHash("Kv7q", "b2").toLatin1() + "\n");
    ini.close();
    qputenv("KOVA_WRITER_SETTINGS", ini.fileName().toLocal8Bit());
    ReloadSettings();
    return true;
}

void ServiceCodeSettings::Restore()
{
    qputenv("KOVA_WRITER_SETTINGS", saved_);
    ReloadSettings();
}
