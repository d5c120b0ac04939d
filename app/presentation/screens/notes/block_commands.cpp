#include "presentation/screens/notes/block_commands.h"

#include <algorithm>

#include "core/l10n/app_strings.h"

namespace {

BlockCommand noteCommand(BlockType t, const char *icon, const char *label, const QString &hint, const char *desc) {
    return {t, QString::fromLatin1(icon), QString::fromUtf8(label), hint, QString::fromLatin1(desc)};
}

} // namespace

const QList<BlockCategory> &BlockCommands::categories() {
    static const QList<BlockCategory> table{
        {QStringLiteral("noteed_cat_text_structure"),
         {
             noteCommand(BlockType::paragraph, "text_fields", "Text", QStringLiteral("Aa"), "noteed_cmd_text_desc"),
             noteCommand(BlockType::h1, "looks_one", "Heading 1", QStringLiteral("#"), "noteed_cmd_h1_desc"),
             noteCommand(BlockType::h2, "looks_two", "Heading 2", QStringLiteral("##"), "noteed_cmd_h2_desc"),
             noteCommand(BlockType::h3, "looks_3", "Heading 3", QStringLiteral("###"), "noteed_cmd_h3_desc"),
             noteCommand(BlockType::quote, "format_quote", "Quote", QStringLiteral("\""), "noteed_cmd_quote_desc"),
             noteCommand(BlockType::callout, "lightbulb_outline", "Callout", QStringLiteral("💡"), "noteed_cmd_callout_desc"),
             noteCommand(BlockType::divider, "horizontal_rule", "Divider", QStringLiteral("---"), "noteed_cmd_divider_desc"),
             noteCommand(BlockType::toc, "toc", "Table of contents", QStringLiteral("≡"), "noteed_cmd_toc_desc"),
             noteCommand(BlockType::math, "functions", "Math (LaTeX)", QStringLiteral("∑"), "noteed_cmd_math_desc"),
         }},
        {QStringLiteral("noteed_cat_lists_tasks"),
         {
             noteCommand(BlockType::bullet, "format_list_bulleted", "Bulleted list", QStringLiteral("-"), "noteed_cmd_bullet_desc"),
             noteCommand(BlockType::numbered, "format_list_numbered", "Numbered list", QStringLiteral("1."),
                 "noteed_cmd_numbered_desc"),
             noteCommand(BlockType::todo, "check_box_outline_blank", "To-do list", QStringLiteral("[]"), "noteed_cmd_todo_desc"),
             noteCommand(BlockType::toggle, "arrow_right", "Toggle list", QStringLiteral("▸"), "noteed_cmd_toggle_desc"),
         }},
        {QStringLiteral("noteed_cat_pages_media"),
         {
             noteCommand(BlockType::subpage, "description", "Sub-page", QStringLiteral("📄"), "noteed_cmd_subpage_desc"),
             noteCommand(BlockType::code, "code", "Code block", QStringLiteral("```"), "noteed_cmd_code_desc"),
             noteCommand(BlockType::image, "image", "Image", QStringLiteral("🖼"), "noteed_cmd_image_desc"),
             noteCommand(BlockType::table, "table_chart", "Table", QStringLiteral("⊞"), "noteed_cmd_table_desc"),
             noteCommand(BlockType::columns, "view_column", "Columns", QStringLiteral("▮▮"), "noteed_cmd_columns_desc"),
             noteCommand(BlockType::bookmark, "bookmark_border", "Bookmark", QStringLiteral("🔖"), "noteed_cmd_bookmark_desc"),
         }},
    };
    return table;
}

const QList<BlockCommand> &BlockCommands::all() {
    static const QList<BlockCommand> list = [] {
        QList<BlockCommand> out;
        for (const BlockCategory &c : categories())
            for (const BlockCommand &b : c.commands)
                if (!out.contains(b)) out.append(b);
        return out;
    }();
    return list;
}

const QList<BlockCommand> &BlockCommands::suggested() {
    static const QList<BlockCommand> list = [] {
        QList<BlockCommand> out;
        for (BlockType t : {BlockType::paragraph, BlockType::todo, BlockType::callout, BlockType::subpage, BlockType::code})
            for (const BlockCommand &b : all())
                if (b.type == t) out.append(b);
        return out;
    }();
    return list;
}

bool BlockCommands::isSuggested(const BlockCommand &c) { return suggested().contains(c); }

const QList<BlockCommand> &BlockCommands::unfiltered() {
    static const QList<BlockCommand> list = [] {
        QList<BlockCommand> out = suggested();
        for (const BlockCommand &b : all())
            if (!isSuggested(b)) out.append(b);
        return out;
    }();
    return list;
}

QList<BlockCommand> BlockCommands::filtered(const QString &query, const QString &language) {
    if (query.isEmpty()) return unfiltered();
    const QString q = query.toLower();
    QList<BlockCommand> out;
    for (const BlockCommand &b : all()) {
        if (b.label.toLower().contains(q) || AppStrings::of(b.descriptionKey, language).toLower().contains(q) ||
            b.hint.toLower().contains(q))
            out.append(b);
    }
    return out;
}

int BlockCommands::menuTop(int blockIndex, int windowHeight) {
    if (windowHeight < 550) return 100;
    return std::clamp(blockIndex * 38 + 170, 100, windowHeight - 450);
}

namespace BlockCommands {
bool isNoteListKind(BlockType t) { return t == BlockType::bullet || t == BlockType::numbered || t == BlockType::todo; }

bool noteKindShowsText(BlockType t) {
    switch (t) {
    case BlockType::divider:
    case BlockType::subpage:
    case BlockType::image:
    case BlockType::table:
    case BlockType::toc:
    case BlockType::columns:
    case BlockType::bookmark: return false;
    default: return true;
    }
}

bool noteKindHidesText(BlockType t) { return !noteKindShowsText(t); }
} // namespace BlockCommands
