// Test entry: one QApplication on the offscreen platform, QStandardPaths in test mode so no
// test touches a real home, and the key-file keychain.
#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("WF_KEYCHAIN", "file");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("WrenfoldTest"));
    QApplication::setOrganizationName(QStringLiteral("WrenfoldTest"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new testenv::FreshPreferences);
    return RUN_ALL_TESTS();
}
