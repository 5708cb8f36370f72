// Plain INI reading and writing in Windows-1251, every line kept in its place.
#include "inifile.h"

#include "text1251.h"

#include <QFile>
#include <QSaveFile>

namespace zire {

namespace {

// The name of a section header line, or a null string for any other line.
QString section_of(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2);
    return QString();
}

bool is_comment(const QString &line)
{
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#'));
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) {}

void IniFile::load()
{
    QFile f(path_);
    // An administrator may have written the file with wider rights; the
    // password in it is narrowed to its owner at once, not at the next save.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (f.exists() && (f.permissions() & others))
        f.setPermissions(f.permissions() & ~others);
    parse(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
}

void IniFile::parse(const QByteArray &bytes)
{
    lines_.clear();
    line_end_ = QStringLiteral("\r\n");
    ends_with_line_end_ = true;
    const QString text = from_cp1251(bytes);
    if (text.isEmpty())
        return;
    lines_ = text.split(QLatin1Char('\n'));
    ends_with_line_end_ = lines_.last().isEmpty();
    if (ends_with_line_end_)
        lines_.removeLast();
    // The file's own line end is kept: CR LF unless its first line ends in LF alone.
    if (text.contains(QLatin1Char('\n')) && !lines_.first().endsWith(QLatin1Char('\r')))
        line_end_ = QStringLiteral("\n");
    for (QString &line : lines_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
}

QByteArray IniFile::bytes() const
{
    QString text = lines_.join(line_end_);
    if (ends_with_line_end_ && !lines_.isEmpty())
        text += line_end_;
    return to_cp1251(text);
}

bool IniFile::save() const
{
    QSaveFile f(path_);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The file holds the database password: its owner's alone, also when an
    // older file (whose rights the new one would inherit) was wider.
    if (!f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    f.write(bytes());
    return f.commit();
}

int IniFile::find(const QString &section, const QString &key, int *insert_at) const
{
    bool inside = false;
    if (insert_at)
        *insert_at = -1;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString &line = lines_[i];
        const QString name = section_of(line);
        if (!name.isNull()) {
            inside = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inside && insert_at)
                *insert_at = i + 1;
            continue;
        }
        if (!inside || is_comment(line) || line.trimmed().isEmpty())
            continue;
        if (insert_at)
            *insert_at = i + 1;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const int i = find(section, key);
    if (i < 0)
        return fallback;
    const QString &line = lines_[i];
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    bool ok = false;
    const int v = value(section, key).toInt(&ok);
    return ok ? v : fallback;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    int insert_at = -1;
    const int i = find(section, key, &insert_at);
    if (i >= 0) {
        // The key keeps its spelling; the value is Zire's.
        const QString &line = lines_[i];
        lines_[i] = line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value;
        return;
    }
    const QString entry = key + QLatin1Char('=') + value;
    if (insert_at >= 0) {
        lines_.insert(insert_at, entry);
        return;
    }
    lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
    lines_.append(entry);
}

} // namespace zire
