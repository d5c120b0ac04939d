#pragma once
// Key-cap texts for the primary shortcut modifier: the Command sign on macOS, Ctrl elsewhere.
// Every key cap and shortcut hint of the shell goes through here so each platform reads its
// own keyboard.
#include <QString>

namespace KeyGlyphs {

inline QString primaryModifier() {
#if defined(Q_OS_MACOS)
    return QStringLiteral("⌘");
#else
    return QStringLiteral("Ctrl");
#endif
}

// "⌘1" on macOS, "Ctrl+1" elsewhere.
inline QString withPrimary(const QString &key) {
#if defined(Q_OS_MACOS)
    return primaryModifier() + key;
#else
    return primaryModifier() + QLatin1Char('+') + key;
#endif
}

} // namespace KeyGlyphs
