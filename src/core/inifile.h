// The INI file in Windows-1251: sections of key=value lines, order kept.
#pragma once
#include <QString>
#include <QVector>

namespace zire {

class IniFile {
public:
    explicit IniFile(QString path);
    // Reads the file; a missing file is an empty one.
    void load();
    // Writes the whole file back; false when it cannot be written.
    bool save() const;

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    int intValue(const QString &section, const QString &key, int fallback) const;
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    struct Entry { QString key, value; };
    struct Section { QString name; QVector<Entry> entries; };
    QString path_;
    QVector<Section> sections_;
};

// Section and keys of Zire's own INI file.
inline const QString ini_section = QStringLiteral("Параметры");

} // namespace zire
