#include <gtest/gtest.h>

#include "platform/window_launcher.h"

namespace window_launcher_test {

namespace {
struct ParseCase {
    QStringList args;
    std::optional<QString> view;
    bool compact;
    std::optional<QString> profile;
};

TEST(WindowLauncher, ParsesLaunchOptions) {
    const std::vector<ParseCase> cases = {
        {{"--view=  rest  ", "--compact"}, "rest", true, std::nullopt},
        {{"--view="}, std::nullopt, false, std::nullopt},
        {{"--view=db", "--view=ssh"}, "ssh", false, std::nullopt},
        {{"--compact", "--compact", "--unknown", "file.txt"}, std::nullopt, true, std::nullopt},
        {{"--profile=abc", "--profile=  "}, std::nullopt, false, "abc"},
        {{"--view=db", "--view=   "}, "db", false, std::nullopt},
        {{"-view=db", "--compact=yes", "--profile"}, std::nullopt, false, std::nullopt},
        {{}, std::nullopt, false, std::nullopt},
    };
    for (const auto &c : cases) {
        const auto o = WindowLauncher::parseArgs(c.args);
        EXPECT_EQ(o.viewId, c.view) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.compact, c.compact) << c.args.join(' ').toStdString();
        EXPECT_EQ(o.profileId, c.profile) << c.args.join(' ').toStdString();
    }
}

TEST(WindowLauncher, BuildsTheStartOfANewInstance) {
    const auto mac = WindowLauncher::startRequest("/Applications/Wrenfold.app/Contents/MacOS/wrenfold", "ssh_terminal",
                                                  QStringLiteral("p-1"), true);
    ASSERT_TRUE(mac);
    EXPECT_EQ(mac->program, "open");
    EXPECT_EQ(mac->arguments,
              (QStringList{"-n", "/Applications/Wrenfold.app", "--args", "--view=ssh_terminal", "--compact", "--profile=p-1"}));

    // Outside a bundle nothing is started on macOS.
    EXPECT_FALSE(WindowLauncher::startRequest("/usr/local/bin/wrenfold", "db", std::nullopt, true));

    // Elsewhere: the same executable, detached, with the options.
    const auto linux = WindowLauncher::startRequest("/opt/wrenfold/wrenfold", "", std::nullopt, false);
    ASSERT_TRUE(linux);
    EXPECT_EQ(linux->program, "/opt/wrenfold/wrenfold");
    EXPECT_EQ(linux->arguments, QStringList{"--compact"});
    EXPECT_TRUE(linux->detached);
    EXPECT_EQ(WindowLauncher::compactWindowArgs("db_explorer", QString()), (QStringList{"--view=db_explorer", "--compact"}));
}
} // namespace

} // namespace window_launcher_test
