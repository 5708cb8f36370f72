// Window skins of the "Дизайн" menu, drawn with Qt styles and palettes.
#pragma once
#include <QString>
#include <QVector>

namespace zire {

struct Skin {
    QString menu_caption; // item of "Дизайн"
    QString name;         // the name saved as "SkinName"
};

const QVector<Skin> &skins();
// Applies a skin by its saved name; an unknown name falls back to the first.
// Returns the name in use.
QString apply_skin(const QString &name);

} // namespace zire
