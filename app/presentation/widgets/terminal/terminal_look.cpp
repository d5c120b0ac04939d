#include "presentation/widgets/terminal/terminal_look.h"

namespace {
TerminalLook makeStandard() {
    TerminalLook look;
    look.families = {QStringLiteral("monospace"),
                     QStringLiteral("Menlo"),
                     QStringLiteral("Monaco"),
                     QStringLiteral("Consolas"),
                     QStringLiteral("Liberation Mono"),
                     QStringLiteral("Courier New"),
                     QStringLiteral("Noto Sans Mono CJK SC"),
                     QStringLiteral("Noto Sans Mono CJK TC"),
                     QStringLiteral("Noto Sans Mono CJK KR"),
                     QStringLiteral("Noto Sans Mono CJK JP"),
                     QStringLiteral("Noto Sans Mono CJK HK"),
                     QStringLiteral("Noto Color Emoji"),
                     QStringLiteral("Noto Sans Symbols"),
                     QStringLiteral("monospace"),
                     QStringLiteral("sans-serif")};
    look.foreground = QColor(QRgb(0xCCCCCC));
    look.background = QColor(QRgb(0x1E1E1E));
    look.cursor = QColor(0xAE, 0xAF, 0xAD, 0xAA);
    look.selection = QColor(0xAE, 0xAF, 0xAD, 0xAA);
    const uint32_t table[16] = {0x000000, 0xCD3131, 0x0DBC79, 0xE5E510, 0x2472C8, 0xBC3FBC, 0x11A8CD, 0xE5E5E5,
                                0x666666, 0xF14C4C, 0x23D18B, 0xF5F543, 0x3B8EEA, 0xD670D6, 0x29B8DB, 0xFFFFFF};
    for (int i = 0; i < 16; ++i) look.ansi[size_t(i)] = QColor(QRgb(table[i]));
    look.searchHitBackground = QColor(QRgb(0xFFFF2B));
    look.searchHitCurrentBackground = QColor(QRgb(0x31FF26));
    look.searchHitForeground = QColor(QRgb(0x000000));
    return look;
}
} // namespace

const TerminalLook &TerminalLook::standard() {
    static const TerminalLook look = makeStandard();
    return look;
}

const std::array<QColor, 6> &TerminalLook::paneAccents() {
    static const std::array<QColor, 6> accents = {QColor(QRgb(0x10B981)), QColor(QRgb(0x3B82F6)), QColor(QRgb(0xF59E0B)),
                                                  QColor(QRgb(0x8B5CF6)), QColor(QRgb(0xEF4444)), QColor(QRgb(0x06B6D4))};
    return accents;
}

QFont TerminalLook::font(const QString &family, qreal size) const {
    QStringList list = families;
    if (!family.isEmpty()) list.prepend(family);
    QFont f;
    f.setFamilies(list);
    f.setStyleHint(QFont::Monospace, QFont::StyleStrategy(QFont::PreferDefault | QFont::PreferNoShaping));
    f.setFixedPitch(true);
    f.setKerning(false);
    f.setPointSizeF(size > 0 ? size : pointSize);
    return f;
}

QColor TerminalLook::colorOf(TerminalColor color, bool foregroundRole) const {
    switch (color.kind()) {
    case TerminalColor::Kind::standard: return foregroundRole ? foreground : background;
    case TerminalColor::Kind::rgb: return QColor(QRgb(color.rgbValue()));
    case TerminalColor::Kind::indexed: break;
    }
    const int i = color.index();
    if (i < 16) return ansi[size_t(i)];
    if (i < 232) {
        static const int levels[6] = {0, 95, 135, 175, 215, 255};
        const int n = i - 16;
        return QColor(levels[n / 36], levels[(n / 6) % 6], levels[n % 6]);
    }
    const int grey = 8 + 10 * (i - 232);
    return QColor(grey, grey, grey);
}
