// Built-in password forms and the acceptance rule of the password dialog.
#include "password_rules.h"

namespace zire::dialogs {

QChar russian_layout_letter(QChar latin)
{
    // Keys in QWERTY order with the Cyrillic capital printed on each.
    static const QString keys = QStringLiteral("QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.`");
    static const QString cyrillic = QStringLiteral("ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ");
    const bool lower = latin.isLower();
    const int i = keys.indexOf(latin.toUpper());
    if (i < 0)
        return latin;
    return lower ? cyrillic[i].toLower() : cyrillic[i];
}

QStringList builtin_password_forms(const QString &builtin)
{
    const QString upper = builtin.toUpper();
    QString russian;
    for (QChar c : upper)
        russian.append(russian_layout_letter(c));
    return {upper, builtin.toLower(), russian, russian.toLower()};
}

bool password_accepted(const QString &typed, const QString &current, const QString &builtin)
{
    const QStringList forms = builtin_password_forms(builtin);
    // No password can be set empty; an empty one comes from a damaged
    // h2009.dat and must not lock the operator out of the settings.
    if (current.isEmpty() || forms.contains(current))
        return forms.contains(typed);
    return typed == current;
}

} // namespace zire::dialogs
