/*
 * Loads the settings file into a cache on the first ReadSetting. QSettings supplies every key by
 * the INI rules except the raw keys, which a second pass reads straight from the file's lines.
 * ReloadSettings empties the cache, so the next read loads the file again.
 */
#include "toolkit/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QStringList>

namespace {

// Settings read as their line's raw text, not by the INI rules.
const QStringList RawKeys{QStringLiteral("DownloadPageAddress")};

struct SettingsCache {
    bool loaded = false;
    QHash<QString, QString> values;
};

SettingsCache& Cache()
{
    static SettingsCache cache;
    return cache;
}

QString RemoveQuotes(QString text)
{
    text = text.trimmed();
    // One pair of enclosing quotes is stripped, and only when both ends carry one: "\"a\"" gives
    // a, but "\"a" stays as it is.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

// The raw keys' lines of the top-level section ([General], or before any
// section); the first line of a key counts, as with the INI rules.
void ReadRawLines(const QString& fileName, QHash<QString, QString>& values)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    bool topLevel = true;
    QHash<QString, bool> seen;
    while (!file.atEnd()) {
        // Line endings are removed so that files with CRLF and files with LF read alike.
        const QString line = QString::fromUtf8(file.readLine()).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Every section header switches scope; a later [General] header makes the following
            // lines top-level again.
            topLevel = trimmed.compare(QLatin1String("[General]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        // Only the first "=" splits key from value, so a value may hold more: "K=a=b" gives "a=b".
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!topLevel || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // seen keeps the first line of a key; later lines with the same key are ignored.
        if (RawKeys.contains(key) && !seen.value(key)) {
            seen[key] = true;
            values[key] = RemoveQuotes(line.mid(equals + 1));
        }
    }
}

void Load(SettingsCache& cache)
{
    const QString fileName = SettingsFileName();
    const QSettings settings(fileName, QSettings::IniFormat);
    cache.values.clear();
    // Raw keys are skipped here so that only the line reading supplies them. If the file is
    // missing, the cache stays empty and each read returns its fallback.
    for (const QString& key : settings.allKeys())
        if (!RawKeys.contains(key))
            cache.values.insert(key, settings.value(key).toString());
    ReadRawLines(fileName, cache.values);
    cache.loaded = true;
}

} // namespace

QString SettingsFileName()
{
    // A non-empty environment variable wins; an empty one counts as unset.
    const QString named = qEnvironmentVariable("KOVA_WRITER_SETTINGS");
    if (!named.isEmpty())
        return named;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kova-writer.ini"));
}

QString ReadSetting(const QString& key, const QString& fallback)
{
    SettingsCache& cache = Cache();
    // The first read of any key loads the whole file; later reads use the cache.
    if (!cache.loaded)
        Load(cache);
    return cache.values.value(key, fallback);
}

void ReloadSettings()
{
    // Only marks the cache stale; nothing is read until the next ReadSetting.
    Cache().loaded = false;
    Cache().values.clear();
}
