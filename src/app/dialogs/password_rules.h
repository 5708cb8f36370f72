// Which typed texts the password dialog accepts.
#pragma once
#include <QString>
#include <QStringList>

namespace zire::dialogs {

// The four accepted forms of the built-in password: upper and lower case as
// typed on the Latin layout, and the Cyrillic letters the same keys give on
// the standard Russian (ЙЦУКЕН) layout, upper and lower case.
QStringList builtin_password_forms(const QString &builtin);

// Cyrillic letter on the same key of the Russian layout as a Latin key;
// other characters come back unchanged.
QChar russian_layout_letter(QChar latin);

// While the password in force is one of the built-in forms, any of them is
// accepted; otherwise only the password in force, case-sensitive. An empty
// password in force (a damaged file) counts as the built-in one.
bool password_accepted(const QString &typed, const QString &current, const QString &builtin);

} // namespace zire::dialogs
