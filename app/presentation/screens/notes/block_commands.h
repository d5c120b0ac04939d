#pragma once
// The vocabulary of block kinds in the notes editor's menus: one table of 19 commands in three
// groups, shared by the block handle's menu and the slash-command menu, with the slash menu's
// suggestions, its filter and where it opens.
#include <QList>
#include <QString>
#include <QtGlobal>

#include "domain/models/note.h"

struct BlockCommand {
    BlockType type = BlockType::paragraph;
    QString icon;  // Material icon name
    QString label; // the same in both languages
    QString hint;
    QString descriptionKey;
    // Equal by kind and label.
    bool operator==(const BlockCommand &o) const { return type == o.type && label == o.label; }
};
inline size_t qHash(const BlockCommand &c, size_t seed = 0) { return qHashMulti(seed, int(c.type), c.label); }

struct BlockCategory {
    QString titleKey;
    QList<BlockCommand> commands;
};

namespace BlockCommands {
const QList<BlockCategory> &categories();
// The commands of the groups in order, repeats dropped: 19, one per kind.
const QList<BlockCommand> &all();
// "Text", "To-do list", "Callout", "Sub-page", "Code block".
const QList<BlockCommand> &suggested();
bool isSuggested(const BlockCommand &c);
// The suggestions, then every other command in table order.
const QList<BlockCommand> &unfiltered();
// The slash menu's entries for a lower-case query in a language ("en", "id"): the unfiltered
// list for an empty query, else the commands whose label, description or hint contains it.
QList<BlockCommand> filtered(const QString &query, const QString &language);
// Bulleted, numbered and to-do blocks.
bool isNoteListKind(BlockType t);
// Kinds whose content is text the user sees (not a divider, image, sub-page, table, table of
// contents, columns or bookmark).
bool noteKindShowsText(BlockType t);
// Joining text into such a kind would hide it.
bool noteKindHidesText(BlockType t);
// The menu's top edge for the menu's block at `blockIndex` in a window `windowHeight` high.
int menuTop(int blockIndex, int windowHeight);
} // namespace BlockCommands
