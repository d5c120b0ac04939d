#include "presentation/providers/locale_provider.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kLanguageKey = QStringLiteral("app_language");
}

LocaleProvider::LocaleProvider(std::function<QString()> platformLocaleName)
    : m_platformLocaleName(std::move(platformLocaleName)) {
    if (!m_platformLocaleName) m_platformLocaleName = [] { return QLocale::system().name(); };
}

QString LocaleProvider::languageForLocale(const QString &localeName) {
    static const QRegularExpression separators(QStringLiteral("[_\\-.@]"));
    QString code = localeName.section(separators, 0, 0).trimmed().toLower();
    if (code == QLatin1String("in")) code = QStringLiteral("id"); // the old ISO code of Indonesian
    // A Linux session without a locale reports C/POSIX, whose messages are English.
    if (code == QLatin1String("en") || code == QLatin1String("c") || code == QLatin1String("posix")) return QStringLiteral("en");
    return QStringLiteral("id");
}

QFuture<void> LocaleProvider::load() {
    if (auto stored = Preferences::instance().getString(kLanguageKey))
        m_code = *stored;
    else
        m_code = languageForLocale(m_platformLocaleName());
    notifyListeners();
    return async::ready();
}

QFuture<void> LocaleProvider::setLanguage(const QString &code) {
    if (code == m_code) return async::ready();
    m_code = code;
    notifyListeners();
    Preferences::instance().setString(kLanguageKey, code);
    return async::ready();
}
