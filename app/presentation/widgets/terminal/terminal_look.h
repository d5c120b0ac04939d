#pragma once
// The shared terminal look: text style, colour table, cursor and selection colours, search hit
// colours and the six pane accent colours, used by every terminal view and the multi-terminal
// hub.
#include <QColor>
#include <QFont>
#include <QStringList>
#include <array>

#include "domain/services/terminal/terminal_cell.h"

struct TerminalLook {
    qreal pointSize = 13;
    qreal lineHeight = 1.2;
    QStringList families;

    QColor foreground;
    QColor background;
    QColor cursor;
    QColor selection;
    std::array<QColor, 16> ansi; // black, red, green, yellow, blue, magenta, cyan, white, then bright
    QColor searchHitBackground;
    QColor searchHitCurrentBackground;
    QColor searchHitForeground;

    static const TerminalLook &standard();
    // The pane accents, by slot mod 6: green, blue, amber, violet, red, cyan.
    static const std::array<QColor, 6> &paneAccents();

    // The font of the look, family list first; `family` (when not empty) goes before the list.
    QFont font(const QString &family = {}, qreal pointSize = 0) const;
    // A colour of the table: the 16 above, the 6×6×6 cube, the grey ramp; the default is the
    // foreground or the background.
    QColor colorOf(TerminalColor color, bool foregroundRole) const;
};
