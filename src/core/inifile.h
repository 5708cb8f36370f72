// The INI file in Windows-1251: sections of key=value lines. Only the lines
// of keys that are set are rewritten; every other line stays as it was.
#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zire {

class IniFile {
public:
    explicit IniFile(QString path);
    // Reads the file; a missing file is an empty one.
    void load();
    // Writes the file back, readable and writable by its owner only (mode
    // 0600); false when it cannot be written.
    bool save() const;
    // What load reads and save writes, without the file.
    void parse(const QByteArray &bytes);
    QByteArray bytes() const;

    // The value with the blanks around it trimmed.
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    int intValue(const QString &section, const QString &key, int fallback) const;
    // Rewrites the key's line, or adds one after the section's last entry
    // (and the section at the end of the file when it is missing).
    void setValue(const QString &section, const QString &key, const QString &value);

private:
    // Index of the key's line in the section, or -1; `insert_at` gets the
    // line after the section's last entry (-1 when the section is missing).
    int find(const QString &section, const QString &key, int *insert_at = nullptr) const;

    QString path_;
    QStringList lines_;           // without their line ends
    QString line_end_ = QStringLiteral("\r\n");
    bool ends_with_line_end_ = true;
};

// Section and keys of Zire's own INI file.
inline const QString ini_section = QStringLiteral("Параметры");

} // namespace zire
