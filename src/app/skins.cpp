// Each skin is a Fusion palette with its own base colours.
#include "skins.h"

#include <memory>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace zire {

const QVector<Skin> &skins()
{
    // The list is built on the first call and keeps 15 entries. The position of an entry is also
    // its row in the colour table of palette_for, so the two tables must keep the same length and
    // order.
    static const QVector<Skin> list = {
        {QStringLiteral("Acryl"), QStringLiteral("Acryl (internal)")},
        {QStringLiteral("Air"), QStringLiteral("Air (internal)")},
        {QStringLiteral("Beijing"), QStringLiteral("Beijing (internal)")},
        {QStringLiteral("Desert"), QStringLiteral("Desert (internal)")},
        {QStringLiteral("Elegant"), QStringLiteral("Elegant (internal)")},
        {QStringLiteral("NexAlpha"), QStringLiteral("NextAlpha (internal)")},
        {QStringLiteral("Office12Style"), QStringLiteral("Office12Style (internal)")},
        {QStringLiteral("Office2010"), QStringLiteral("Office2010 Blue (internal)")},
        {QStringLiteral("Opus"), QStringLiteral("Opus (internal)")},
        {QStringLiteral("The Frog"), QStringLiteral("TheFrog (internal)")},
        {QStringLiteral("Topaz"), QStringLiteral("Topaz (internal)")},
        {QStringLiteral("Winter2003"), QStringLiteral("Winter2003 (internal)")},
        {QStringLiteral("Winter2010"), QStringLiteral("Winter2011 (internal)")},
        {QStringLiteral("WLM"), QStringLiteral("WLM (internal)")},
        {QStringLiteral("XPSilver"), QStringLiteral("XPSilver (internal)")},
    };
    return list;
}

// index must lie within 0..14. apply_skin only passes positions found in skins(), or 0.
static QPalette palette_for(int index)
{
    // Window and button colours per skin; text stays dark on light skins.
    static const char *colours[][2] = {
        {"#e8edf2", "#d5dde6"}, {"#eef4fb", "#dbe7f5"}, {"#f3e9d8", "#e3d2b4"},
        {"#efe4cf", "#dcc9a3"}, {"#e9e9ef", "#d3d3de"}, {"#e4ece4", "#c9d8c9"},
        {"#e3ecf7", "#c5d7ee"}, {"#dfe9f5", "#c2d6ee"}, {"#ece6de", "#d6ccbf"},
        {"#e1eedd", "#c4dcbd"}, {"#e2eef0", "#c6dde2"}, {"#e9eef4", "#d1dbe7"},
        {"#edf1f6", "#d6dfea"}, {"#e6f0f8", "#cbdff0"}, {"#ececec", "#d4d4d4"},
    };
    // The style only lends its palette: it is deleted again, not left behind.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    // Only the window and button colours are replaced; every other role keeps Fusion's standard
    // value.
    QPalette p = fusion->standardPalette();
    p.setColor(QPalette::Window, QColor(colours[index][0]));
    p.setColor(QPalette::Button, QColor(colours[index][1]));
    return p;
}

QString apply_skin(const QString &name)
{
    int index = 0;
    // Every entry is checked, so the last match wins. A name with no match leaves index at 0, the
    // first skin. For example "Opus" gives 8.
    for (int i = 0; i < skins().size(); ++i)
        if (skins()[i].name == name)
            index = i;
    // Under a plain QCoreApplication, with no GUI, the cast gives null and nothing is applied, but
    // a name is still returned.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // The application takes ownership of the style it is given.
        app->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        app->setPalette(palette_for(index));
    }
    // The name returned is the list's own, so an unknown name comes back as the first skin's name.
    return skins()[index].name;
}

} // namespace zire
