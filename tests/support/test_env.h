#pragma once
// Shared test helpers: a fresh preference file per test, and lookup of the test servers the
// harness started.
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace testenv {

// Points Preferences at an empty temporary file for the whole run.
class FreshPreferences : public ::testing::Environment {
public:
    void SetUp() override;

private:
    QTemporaryDir m_dir;
};

// Gives each test an empty preference store of its own.
class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override;
    QTemporaryDir m_prefsDir;
};

// A store's test: fresh preferences, and the keychain and its key file in a temporary folder
// of the test's own, so SecureStore makes its key there.
class KeyFilesTest : public PreferencesTest {
protected:
    void SetUp() override;
    void TearDown() override;
    QTemporaryDir m_keys;
};

struct Server {
    QString host;
    int port = 0;
    QString user;
    QString password;
    QString extra; // server-specific (socket path, key file, ...)
};

// A harness server described by WF_TEST_<NAME>_HOST/_PORT/_USER/_PASSWORD/_EXTRA.
std::optional<Server> server(const char *name);

// True on CI, where a missing server is a failure instead of a skip.
bool onCi();

} // namespace testenv

// Skips (locally) or fails (CI=true) when the named harness server is not running.
#define WF_REQUIRE_SERVER(var, name)                                                                                             \
    auto var##_opt = testenv::server(name);                                                                                      \
    if (!var##_opt) {                                                                                                            \
        if (testenv::onCi()) FAIL() << "test server " name " is not running";                                                    \
        GTEST_SKIP() << "test server " name " is not running (start it with scripts/test.sh)";                                   \
    }                                                                                                                            \
    const testenv::Server &var = *var##_opt
