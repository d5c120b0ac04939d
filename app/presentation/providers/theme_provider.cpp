#include "presentation/providers/theme_provider.h"

#include "platform/preferences.h"

ThemeProvider::ThemeProvider() { m_dark = Preferences::instance().getBool(QStringLiteral("theme_is_dark"), false); }

void ThemeProvider::setDark(bool dark) {
    m_dark = dark;
    Preferences::instance().setBool(QStringLiteral("theme_is_dark"), dark);
    notifyListeners();
}
