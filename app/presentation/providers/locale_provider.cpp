#include "presentation/providers/locale_provider.h"

#include "core/utils/async.h"
#include "platform/preferences.h"

QFuture<void> LocaleProvider::load() {
    m_code = Preferences::instance().getString(QStringLiteral("app_language"), QStringLiteral("en"));
    notifyListeners();
    return async::ready();
}

void LocaleProvider::setLanguage(const QString &code) {
    m_code = code;
    Preferences::instance().setString(QStringLiteral("app_language"), code);
    notifyListeners();
}
