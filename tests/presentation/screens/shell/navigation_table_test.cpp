#include <QSet>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/screens/shell/navigation_table.h"
#include "presentation/screens/shell/shell_keys.h"
#include "support/qt_printers.h"

namespace navigation_table_test {

namespace {

TEST(NavigationTableTest, ToolIdsInStoredOrder) {
    // The order is stored data ("nav_usage_v1", usage statistics): it is checked whole.
    const QStringList ids = {"home",
                             "db",
                             "ssh",
                             "rest",
                             "sftp",
                             "schema",
                             "datadiff",
                             "project",
                             "notes",
                             "snippets",
                             "encoder",
                             "regex",
                             "hash",
                             "json",
                             "html",
                             "network",
                             "code",
                             "websocket",
                             "backup",
                             "remote_desktop",
                             "games",
                             "learning",
                             "about",
                             "settings",
                             "ai_assistant",
                             "quick_commands",
                             "code_editor",
                             "log_viewer",
                             "image_tools",
                             "color_picker",
                             "csv_viewer",
                             "graphql",
                             "markdown",
                             "cron",
                             "quick_utils",
                             "migration",
                             "erd",
                             "db_monitor",
                             "docker_manager",
                             "messenger_hub",
                             "browser",
                             "cloud_domain",
                             "firebase_manager",
                             "pomodoro",
                             "local_terminal",
                             "vibe_session",
                             "email",
                             "mac_cleaner",
                             "system_monitor",
                             "redis",
                             "load_test",
                             "streaming",
                             "webhook",
                             "focus",
                             "diagram",
                             "deploy_center",
                             "git_client",
                             "prompt_engineer",
                             "object_storage",
                             "tunnel",
                             "code_review",
                             "dep_audit"};
    ASSERT_EQ(Nav::entries().size(), Nav::kCount);
    QStringList actual;
    for (const NavEntry &e : Nav::entries()) actual << QString::fromLatin1(e.id);
    EXPECT_EQ(actual, ids);
    for (int i = 0; i < ids.size(); ++i) EXPECT_EQ(Nav::indexOfId(ids[i]), i) << ids[i].toStdString();
    for (const char *unknown : {"", "HOME", "db_explorer", "ssh_terminal", "nav_home"})
        EXPECT_FALSE(Nav::indexOfId(QString::fromLatin1(unknown))) << unknown;
}

TEST(NavigationTableTest, KeysAndLabels) {
    struct Case {
        int index;
        const char *key, *en, *id;
    };
    // Entries whose tool id is not the key without its prefix, and the Indonesian labels.
    const std::vector<Case> cases = {
        {0, "nav_home", "Home", "Beranda"},
        {7, "nav_projects", "Projects", "Proyek"},
        {8, "nav_notes", "Notes", "Catatan"},
        {15, "nav_network", "Network", "Jaringan"},
        {16, "nav_code_runner", "Code Runner", "Code Runner"},
        {18, "nav_db_backup", "DB Backup", "DB Backup"},
        {21, "nav_learning", "Learning", "Belajar"},
        {22, "nav_about", "About", "Tentang"},
        {23, "nav_settings", "Settings", "Pengaturan"},
        {33, "nav_cron_builder", "Cron Builder", "Cron Builder"},
        {34, "nav_quick_utils", "Dev Tools", "Dev Tools"},
        {35, "nav_migration_gen", "Migration Gen", "Migration Gen"},
        {61, "nav_dep_audit", "Dependency Audit", "Dependency Audit"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(Nav::entries()[c.index].key, c.key);
        EXPECT_EQ(AppStrings::of(c.key, "en"), c.en);
        EXPECT_EQ(AppStrings::of(c.key, "id"), c.id);
    }
    // Every label exists in both languages; entries that share a glyph differ by label.
    QHash<QString, QStringList> byGlyph;
    for (const NavEntry &e : Nav::entries()) {
        for (const char *lang : {"en", "id"}) {
            const QString label = AppStrings::of(QString::fromLatin1(e.key), lang);
            EXPECT_FALSE(label.isEmpty());
            EXPECT_NE(label, QString::fromLatin1(e.key)) << e.key;
        }
        byGlyph[QString::fromLatin1(e.icon)] << AppStrings::of(QString::fromLatin1(e.key), "en");
    }
    EXPECT_EQ(byGlyph["account_tree"], QStringList({"ERD Viewer", "Streaming", "Git Client"}));
    EXPECT_EQ(byGlyph["terminal"], QStringList({"SSH", "Local Terminal"}));
    const QList<NavItem> items = Nav::resolvedItems();
    ASSERT_EQ(items.size(), Nav::kCount);
    EXPECT_EQ(items[13].id, "json");
    EXPECT_EQ(items[13].key, "nav_json");
    EXPECT_EQ(items[13].icon, "data_object");
}

TEST(NavigationTableTest, TabsThatAskBeforeClosing) {
    for (int i = 0; i < Nav::kCount; ++i) {
        const auto title = Nav::closeConfirmationTitle(i);
        if (i == 2)
            EXPECT_EQ(title, QString("SSH Terminal"));
        else if (i == 26)
            EXPECT_EQ(title, QString("Code Editor"));
        else if (i == 44)
            EXPECT_EQ(title, QString("Local Terminal"));
        else
            EXPECT_FALSE(title) << i;
    }
}

TEST(ShellKeysTest, WhichKeysTheDesktopTakes) {
    using A = ShellKeys::Action;
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        A action;
        int jump;
    };
    const Qt::KeyboardModifiers primary = Qt::ControlModifier;
    const std::vector<Case> cases = {
        {Qt::Key_Tab, primary, A::cycleForward, 0},
        {Qt::Key_Backtab, primary | Qt::ShiftModifier, A::cycleBackward, 0},
        {Qt::Key_Tab, primary | Qt::ShiftModifier, A::cycleBackward, 0},
        {Qt::Key_E, primary, A::openSwitcher, 0},
        {Qt::Key_E, primary | Qt::ShiftModifier, A::openSwitcher, 0},
        {Qt::Key_1, primary, A::jump, 1},
        {Qt::Key_9, primary, A::jump, 9},
        {Qt::Key_0, primary, A::none, 0},
        {Qt::Key_Tab, Qt::NoModifier, A::none, 0},
        {Qt::Key_E, Qt::NoModifier, A::none, 0},
        {Qt::Key_3, Qt::AltModifier, A::none, 0},
        {Qt::Key_W, primary, A::none, 0},
        {Qt::Key_K, primary, A::none, 0}, // the palette belongs to the root object
    };
    for (const Case &c : cases) {
        const auto d = ShellKeys::classify(c.key, QString(), c.mods);
        EXPECT_EQ(d.action, c.action) << std::hex << c.key;
        if (c.action == A::jump) {
            EXPECT_EQ(d.jumpTo, c.jump);
        }
    }
}

} // namespace

} // namespace navigation_table_test
