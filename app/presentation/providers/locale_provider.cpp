#include "presentation/providers/locale_provider.h"

#include <QLocale>
#include <QRegularExpression>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kLanguageKey = QStringLiteral("app_language");
// The provider whose language AppStrings follows.
const LocaleProvider *g_announcer = nullptr;
} // namespace

LocaleProvider::LocaleProvider(std::function<QString()> platformLocaleName)
    : m_platformLocaleName(std::move(platformLocaleName)) {
    if (!m_platformLocaleName) m_platformLocaleName = [] { return QLocale::system().name(); };
}

LocaleProvider::~LocaleProvider() {
    if (g_announcer != this) return;
    g_announcer = nullptr;
    AppStrings::setLanguage(QStringLiteral("en"));
}

void LocaleProvider::announce() {
    g_announcer = this;
    AppStrings::setLanguage(m_code);
    notifyListeners();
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
    announce();
    return async::ready();
}

QFuture<void> LocaleProvider::setLanguage(const QString &code) {
    if (code == m_code) return async::ready();
    m_code = code;
    announce();
    Preferences::instance().setString(kLanguageKey, code);
    return async::ready();
}
