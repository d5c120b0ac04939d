// The workspace's fixed tables, its text counts and the pure tab rules (active tab after a
// close or a move, the tab menu's enabled entries).
#include <gtest/gtest.h>

#include "presentation/screens/code_editor/code_editor_state.h"
#include "presentation/screens/code_editor/code_editor_tables.h"

namespace code_editor_tables_test {

using namespace CodeEditorTables;

TEST(CodeEditorTables, LanguageLabelsFollowTheLastExtensionCaseInsensitively) {
    const struct {
        const char *name;
        const char *label;
    } cases[] = {
        {"Makefile", "Text"},   {".env", "ENV"},        {"APP.JS", "JavaScript"},  {"", ""},
        {"notes.txt", "Text"},  {"a.tar.gz", "Text"},   {"view.blade.php", "PHP"}, {"x.tsx", "TSX"},
        {"conf.ini", "Config"}, {"docker.yml", "YAML"}, {"main.rs", "Rust"},       {"README.md", "Markdown"},
    };
    for (const auto &c : cases) EXPECT_EQ(languageLabel(QString::fromUtf8(c.name)), QString::fromUtf8(c.label)) << c.name;
}

TEST(CodeEditorTables, BadgeColoursShareShellAndFallBackToSlate) {
    EXPECT_EQ(langBadgeColor("bash"), QColor::fromRgba(0xFF4EAA25));
    EXPECT_EQ(langBadgeColor("shell"), QColor::fromRgba(0xFF4EAA25));
    EXPECT_EQ(langBadgeColor("JavaScript"), QColor::fromRgba(0xFFF7DF1E)); // a status-bar label, lower-cased
    EXPECT_EQ(langBadgeColor("plaintext"), QColor::fromRgba(0xFF64748B));
    EXPECT_EQ(langBadgeColor(""), QColor::fromRgba(0xFF64748B));
}

TEST(CodeEditorTables, FileIconsUseTheWholeNameWithoutADot) {
    EXPECT_EQ(fileIcon("env"), "lock");
    EXPECT_EQ(fileIcon(".env"), "lock");
    EXPECT_EQ(fileIcon("index.BLADE"), "code");
    EXPECT_EQ(fileIcon("app.tsx"), "javascript");
    EXPECT_EQ(fileIcon("Makefile"), "insert_drive_file");
}

TEST(CodeEditorTables, CountsSplitAtLineFeedsAndCountUtf16Units) {
    EXPECT_EQ(lineCount(""), 1);
    EXPECT_EQ(charCount(""), 0);
    EXPECT_EQ(lineCount("a\n"), 2);
    EXPECT_EQ(lineCount("a\r\nb"), 2);
    EXPECT_EQ(charCount(QString::fromUtf8("a😀")), 3);
}

TEST(CodeEditorTabRules, TheActiveNumberStaysAfterACloseLimitedToTheLastIndex) {
    const struct {
        int active, remaining, expected;
    } cases[] = {
        {2, 3, 2},  // four tabs, the third active, the first closed: the fourth is now at 2
        {2, 2, 1},  // the active last of three closed: the new last
        {0, 0, -1}, // the only tab
        {1, 3, 1},  // a tab after the active one closed
    };
    for (const auto &c : cases) EXPECT_EQ(CodeEditorTabRules::activeAfterClose(c.active, c.remaining), c.expected);
}

TEST(CodeEditorTabRules, AMoveLowersADropAfterItselfAndTheActiveTabFollows) {
    const struct {
        int p, q, active, to, activeAfter;
    } cases[] = {
        {0, 3, 0, 2, 2},                  // p < q: the drop counts before the removal; the moved tab was active
        {0, 3, 1, 2, 0},                  // a tab after the moved one slides left
        {0, 3, 2, 2, 1}, {0, 3, 3, 2, 3}, // beyond the landing place: unchanged
        {3, 0, 3, 0, 0},                  // p > q, the moved tab active
        {3, 0, 0, 0, 1},                  // tabs between slide right
        {3, 1, 0, 1, 0},                  // before the landing place: unchanged
        {1, 1, 1, 1, 1},                  // dropped onto itself
    };
    for (const auto &c : cases) {
        const auto m = CodeEditorTabRules::reorder(c.p, c.q, c.active);
        EXPECT_EQ(m.to, c.to) << c.p << "->" << c.q;
        EXPECT_EQ(m.active, c.activeAfter) << c.p << "->" << c.q << " active " << c.active;
    }
}

TEST(CodeEditorTabRules, TheMenuEnablesOnlyTheClosesThatHaveTabs) {
    const struct {
        int index, count;
        bool others, right, left;
    } cases[] = {
        {0, 1, false, false, false},
        {0, 3, true, true, false},
        {2, 3, true, false, true},
        {1, 3, true, true, true},
    };
    for (const auto &c : cases) {
        const auto s = CodeEditorTabRules::menuState(c.index, c.count);
        EXPECT_EQ(s.closeOthers, c.others);
        EXPECT_EQ(s.closeToRight, c.right);
        EXPECT_EQ(s.closeToLeft, c.left);
    }
}

} // namespace code_editor_tables_test
