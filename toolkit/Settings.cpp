#include "toolkit/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

QString SettingsFileName()
{
    const QString named = qEnvironmentVariable("KOVA_WRITER_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kova-writer.ini"));
}

QString ReadSetting(const QString& key, const QString& fallback)
{
    const QSettings settings(SettingsFileName(), QSettings::IniFormat);
    return settings.value(key, fallback).toString();
}
