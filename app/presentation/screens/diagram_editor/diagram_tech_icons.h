#pragma once
// The technology icons of the diagram editor: a fixed, ordered table from an icon key to its
// brand glyph, brand colour and display name. The palette lists the entries in this order; a
// new technology-icon shape copies the name into its label, the colour into its fill and keeps
// the key. Glyphs are code points of the Font Awesome brand-logo face, except `c`, whose glyph
// is the letter C of the solid face.
#include <QList>
#include <QString>

namespace diagram {

struct TechIcon {
    QString key;
    QString name;
    quint32 color; // ARGB
    char32_t glyph;
    bool solid = false; // drawn in the solid face instead of the brand-logo face
};

// The 27 entries in palette order, built once.
const QList<TechIcon> &_techIcons();
// The entry for a key, or nullptr for a key the table lacks.
const TechIcon *techIcon(const QString &key);

} // namespace diagram
