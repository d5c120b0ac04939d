// Test entry: one QApplication on the offscreen platform, QStandardPaths in test mode so no
// test touches a real home, and the key-file keychain.
#include <QApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char **argv) {
    // ctest runs test cases as parallel processes: each gets a home folder of its own, so
    // preference, config and key files never cross between them.
    static QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    for (const char *v : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) qunsetenv(v);
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as the application: the web view's engine asks for it
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WrenfoldTest"));
    QApplication::setOrganizationName(QStringLiteral("WrenfoldTest"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testenv::FreshPreferences);
    return RUN_ALL_TESTS();
}
