#include "support/test_env.h"

#include <QDir>

#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"

namespace testenv {
void FreshPreferences::SetUp() { Preferences::setInstanceFile(QDir(m_dir.path()).filePath("prefs.ini")); }

void PreferencesTest::SetUp() { Preferences::setInstanceFile(QDir(m_prefsDir.path()).filePath("prefs.ini")); }

void KeyFilesTest::SetUp() {
    PreferencesTest::SetUp();
    Keychain::setInstance(std::make_unique<FileKeychain>(m_keys.path()));
    Keychain::setKeyFile(std::make_unique<FileKeychain>(m_keys.path() + "/local"));
    SecureStore::resetForTesting();
}

void KeyFilesTest::TearDown() {
    SecureStore::resetForTesting();
    Keychain::setInstance(nullptr);
    Keychain::setKeyFile(nullptr);
}

std::optional<Server> server(const char *name) {
    const QString prefix = QStringLiteral("WF_TEST_%1_").arg(QString::fromLatin1(name).toUpper());
    const QString port = qEnvironmentVariable((prefix + "PORT").toLatin1());
    if (port.isEmpty()) return std::nullopt;
    Server s;
    s.host = qEnvironmentVariable((prefix + "HOST").toLatin1(), QStringLiteral("127.0.0.1"));
    s.port = port.toInt();
    s.user = qEnvironmentVariable((prefix + "USER").toLatin1());
    s.password = qEnvironmentVariable((prefix + "PASSWORD").toLatin1());
    s.extra = qEnvironmentVariable((prefix + "EXTRA").toLatin1());
    return s;
}

bool onCi() { return qEnvironmentVariable("CI") == QLatin1String("true"); }
} // namespace testenv
