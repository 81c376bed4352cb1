#pragma once
// The application's few settings, kept in an INI file: the file named by the
// environment variable KOVA_WRITER_SETTINGS, else kova-writer.ini beside the
// executable.
#include <QString>

QString SettingsFileName();
QString ReadSetting(const QString& key, const QString& fallback = QString());
