#include "presentation/screens/notes/block_commands.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace block_commands_test {

QStringList labels(const QList<BlockCommand> &list) {
    QStringList out;
    for (const BlockCommand &c : list) out << c.label;
    return out;
}

TEST(BlockCommands, OneCommandPerKindAndTheSuggestionsFirst) {
    EXPECT_EQ(BlockCommands::all().size(), kBlockTypeCount);
    QSet<int> kinds;
    for (const BlockCommand &c : BlockCommands::all()) kinds.insert(int(c.type));
    EXPECT_EQ(kinds.size(), kBlockTypeCount);
    EXPECT_EQ(labels(BlockCommands::unfiltered()),
              QStringList({"Text", "To-do list", "Callout", "Sub-page", "Code block", "Heading 1", "Heading 2", "Heading 3", "Quote",
                           "Divider", "Table of contents", "Math (LaTeX)", "Bulleted list", "Numbered list", "Toggle list", "Image",
                           "Table", "Columns", "Bookmark"}));
}

TEST(BlockCommands, FilterOverLabelDescriptionAndHint) {
    struct Case {
        const char *query;
        const char *language;
        QStringList labels;
    };
    const Case cases[] = {
        {"head", "en", {"Heading 1", "Heading 2", "Heading 3", "Table of contents"}},
        {"list", "en", {"Bulleted list", "Numbered list", "To-do list", "Toggle list"}},
        {"#", "en", {"Heading 1", "Heading 2", "Heading 3"}},
        {"judul", "id", {"Heading 1", "Heading 2", "Heading 3"}},
        {"judul", "en", {}},
        {"zzz", "en", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(labels(BlockCommands::filtered(QString::fromLatin1(c.query), QString::fromLatin1(c.language))), c.labels)
            << c.query << " " << c.language;
}

TEST(BlockCommands, MenuTopFollowsTheBlockWithinTheWindow) {
    struct Case {
        int index, windowHeight, top;
    };
    const Case cases[] = {{0, 500, 100}, {5, 549, 100}, {0, 550, 100}, {0, 800, 170}, {2, 1000, 246}, {30, 800, 350}};
    for (const Case &c : cases) EXPECT_EQ(BlockCommands::menuTop(c.index, c.windowHeight), c.top) << c.index << "/" << c.windowHeight;
}

} // namespace block_commands_test
