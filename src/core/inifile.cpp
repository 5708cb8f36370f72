// Plain INI reading and writing, byte-exact in Windows-1251 with CR LF lines.
#include "inifile.h"

#include "text1251.h"

#include <QFile>
#include <QSaveFile>

namespace zire {

IniFile::IniFile(QString path) : path_(std::move(path)) {}

void IniFile::load()
{
    sections_.clear();
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = from_cp1251(f.readAll());
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections_.append({line.mid(1, line.size() - 2), {}});
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections_.isEmpty())
            continue;
        sections_.last().entries.append({line.left(eq).trimmed(), line.mid(eq + 1)});
    }
}

bool IniFile::save() const
{
    QString text;
    for (const Section &s : sections_) {
        text += QLatin1Char('[') + s.name + QStringLiteral("]\r\n");
        for (const Entry &e : s.entries)
            text += e.key + QLatin1Char('=') + e.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(to_cp1251(text));
    return f.commit();
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    for (const Section &s : sections_) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0)
                return e.value;
    }
    return fallback;
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    for (Section &s : sections_) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (Entry &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) {
                e.value = value;
                return;
            }
        s.entries.append({key, value});
        return;
    }
    sections_.append({section, {{key, value}}});
}

} // namespace zire
