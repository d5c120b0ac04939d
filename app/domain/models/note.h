#pragma once
// A notes page and its blocks. Their JSON form is a contract with stored data: the notes file,
// the backup file's "notes" section and cloud-sync records of type "note" all hold it. Keys are
// written in field order; the optional ones only when set. Decoding is strict: a value of the
// wrong JSON type fails the page (AppException), except the block kind, which reads as
// `paragraph` when wrong or unknown.
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"
#include "domain/models/note_time.h"

// Stored by name; the declared order is part of the contract.
enum class BlockType {
    h1,
    h2,
    h3,
    paragraph,
    todo,
    bullet,
    numbered,
    code,
    quote,
    divider,
    callout,
    image,
    subpage,
    toggle,
    table,
    toc,
    columns,
    bookmark,
    math
};
inline constexpr int kBlockTypeCount = 19;

namespace BlockTypes {
QString name(BlockType t);
// The kind of that name; std::nullopt for any other text.
std::optional<BlockType> byName(const QString &name);
} // namespace BlockTypes

// A random version-4 UUID, 36 characters, lower case.
QString newNoteId();

struct NoteBlock {
    QString id;
    BlockType type = BlockType::paragraph;
    QString content;
    bool checked = false;
    std::optional<QString> language;
    std::optional<QString> calloutIcon;
    std::optional<QString> data;
    int indent = 0;

    Json toJson() const;
    static NoteBlock fromJson(const Json &map);
    // Each given value replaces its field; std::nullopt keeps the old one, so `data` and
    // `calloutIcon` cannot be cleared this way. `language` is always carried over.
    struct Changes {
        std::optional<QString> id;
        std::optional<BlockType> type;
        std::optional<QString> content;
        std::optional<bool> checked;
        std::optional<QString> calloutIcon;
        std::optional<QString> data;
        std::optional<int> indent;
    };
    NoteBlock copyWith(const Changes &c) const;

    bool operator==(const NoteBlock &) const = default;
};

struct Note {
    QString id;
    QString title;
    QString icon = QStringLiteral("📄");
    int colorIndex = 0;
    QList<NoteBlock> blocks;
    NoteTime createdAt;
    NoteTime updatedAt;
    std::optional<QString> parentId;
    bool favorite = false;
    int sortOrder = 0;
    // "i:" + absolute image path, "g:" + gradient number, or none.
    std::optional<QString> cover;
    std::optional<NoteTime> deletedAt;
    std::optional<QString> deletionBatchId;

    Json toJson() const;
    // Also reads the legacy form of the first notes format (no "blocks", a "content" text).
    static Note fromJson(const Json &map);

    // The first text block's content (dividers, images and sub-page links skipped), trimmed and
    // without emphasis marks; "" when there is none.
    QString preview() const;
    // The query trimmed and lower-cased, as a plain substring of the title, a block's content or
    // its data text; an empty query matches every page.
    bool matchesQuery(const QString &query) const;
    // Removes "**", "__", "~~", "*" and "`", left to right; single "_" and "~" stay.
    static QString _stripMd(const QString &text);

    bool operator==(const Note &) const = default;
};
