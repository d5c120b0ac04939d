#pragma once
// Texts with their selection marked in them, for tables of editing cases: "|" is a collapsed
// cursor, "[" and "]" the base and the extent of a selection.
#include <QString>

#include "presentation/widgets/code_editor_control/code_edit_rules.h"

namespace marked_text {

struct Marked {
    QString text;
    TextSelection sel;
};

inline Marked parse(QString s) {
    Marked m;
    const int bar = int(s.indexOf('|'));
    if (bar >= 0) {
        s.remove(bar, 1);
        m.sel = TextSelection::collapsed(bar);
    } else {
        const int base = int(s.indexOf('['));
        s.remove(base, 1);
        const int extent = int(s.indexOf(']'));
        s.remove(extent, 1);
        m.sel = {base, extent};
    }
    m.text = s;
    return m;
}

} // namespace marked_text
