#pragma once
// The application's few settings, kept in an INI file: the file named by the
// environment variable KOVA_WRITER_SETTINGS, else kova-writer.ini beside the
// executable. The file is read once, on first use.
#include <QString>

QString SettingsFileName();
// A setting's value. DownloadPageAddress is its line's raw text after the
// first "=" (a web address may hold "," and ";"), without surrounding double
// quotes; the other settings are read by the INI rules.
QString ReadSetting(const QString& key, const QString& fallback = QString());
// Reads the settings file again at the next use (tests that install other settings).
void ReloadSettings();
