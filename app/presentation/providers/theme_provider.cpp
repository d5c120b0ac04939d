#include "presentation/providers/theme_provider.h"

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kDarkKey = QStringLiteral("theme_is_dark");
}

ThemeProvider::ThemeProvider() { load(); }

void ThemeProvider::load() {
    m_dark = Preferences::instance().getBool(kDarkKey, false);
    notifyListeners();
}

QFuture<void> ThemeProvider::toggle() {
    setDark(!m_dark);
    return async::ready();
}

void ThemeProvider::setDark(bool dark) {
    m_dark = dark;
    notifyListeners(); // listeners redraw before the write
    Preferences::instance().setBool(kDarkKey, dark);
}
