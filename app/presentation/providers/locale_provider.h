#pragma once
// The interface language ("id" or "en"), kept under "app_language". Until the user picks
// one, the platform's language decides at every start. The provider that last loaded or
// changed the language tells AppStrings; when it goes away AppStrings is back to English.
#include <QFuture>
#include <QString>
#include <functional>

#include "core/utils/store.h"

class LocaleProvider : public Store {
    Q_OBJECT
public:
    // `platformLocaleName` gives the platform's locale name ("en_US", "in_ID", ...); tests
    // hand in their own.
    explicit LocaleProvider(std::function<QString()> platformLocaleName = {});
    ~LocaleProvider() override;

    const QString &languageCode() const { return m_code; }
    bool isEnglish() const { return m_code == QLatin1String("en"); }
    bool isIndonesian() const { return m_code == QLatin1String("id"); }

    // Settles the language: the stored choice, else the platform's language. Writes nothing.
    QFuture<void> load();
    // A new code is taken, announced, then stored; the current code changes nothing.
    QFuture<void> setLanguage(const QString &code);

    // "en" for an English (or language-neutral C/POSIX) locale, "id" for every other.
    static QString languageForLocale(const QString &localeName);

private:
    void announce();

    std::function<QString()> m_platformLocaleName;
    QString m_code = QStringLiteral("en");
};
