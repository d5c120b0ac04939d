#include "domain/models/note.h"

#include <QRegularExpression>
#include <QUuid>
#include <array>

#include "core/utils/app_exception.h"
#include "core/utils/json_strict.h"

namespace {
constexpr std::array<const char *, kBlockTypeCount> kBlockTypeNames = {
    "h1",      "h2",    "h3",      "paragraph", "todo",  "bullet", "numbered", "code",     "quote", "divider",
    "callout", "image", "subpage", "toggle",    "table", "toc",    "columns",  "bookmark", "math"};

using json::strict::find;
using json::strict::typeError;

QString noteText(const Json &j, const char *key, const QString &def) { return json::strict::optionalText(j, key).value_or(def); }

NoteTime requiredTime(const Json &j, const char *key) {
    const QString text = json::strict::requiredText(j, key);
    const auto t = NoteTime::parse(text);
    if (!t) typeError(key, "an ISO-8601 time");
    return *t;
}

void putOptional(Json &j, const char *key, const std::optional<QString> &v) {
    if (v) j[key] = *v;
}
} // namespace

namespace BlockTypes {
QString name(BlockType t) { return QString::fromLatin1(kBlockTypeNames[size_t(t)]); }
std::optional<BlockType> byName(const QString &name) {
    for (size_t i = 0; i < kBlockTypeNames.size(); ++i)
        if (name == QLatin1String(kBlockTypeNames[i])) return BlockType(i);
    return std::nullopt;
}
} // namespace BlockTypes

QString newNoteId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

Json NoteBlock::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = BlockTypes::name(type);
    j["content"] = content;
    j["checked"] = checked;
    putOptional(j, "language", language);
    putOptional(j, "calloutIcon", calloutIcon);
    putOptional(j, "data", data);
    if (indent != 0) j["indent"] = indent;
    return j;
}

NoteBlock NoteBlock::fromJson(const Json &map) {
    NoteBlock b;
    const Json *type = find(map, "type");
    if (type && type->is_string())
        b.type = BlockTypes::byName(QString::fromStdString(type->get<std::string>())).value_or(BlockType::paragraph);
    // A new id only for a block stored without one: drawing a UUID for every block read cost a
    // load of 50,000 blocks as many draws from the random source.
    std::optional<QString> id = json::strict::optionalText(map, "id");
    b.id = id ? std::move(*id) : newNoteId();
    b.content = noteText(map, "content", {});
    b.checked = json::strict::boolOr(map, "checked", false);
    b.language = json::strict::optionalText(map, "language");
    b.calloutIcon = json::strict::optionalText(map, "calloutIcon");
    b.data = json::strict::optionalText(map, "data");
    b.indent = json::strict::optionalInt(map, "indent").value_or(0);
    return b;
}

NoteBlock NoteBlock::copyWith(const Changes &c) const {
    NoteBlock b = *this;
    if (c.id) b.id = *c.id;
    if (c.type) b.type = *c.type;
    if (c.content) b.content = *c.content;
    if (c.checked) b.checked = *c.checked;
    if (c.calloutIcon) b.calloutIcon = c.calloutIcon;
    if (c.data) b.data = c.data;
    if (c.indent) b.indent = *c.indent;
    return b;
}

Json Note::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["title"] = title;
    j["icon"] = icon;
    j["colorIndex"] = colorIndex;
    Json list = Json::array();
    for (const NoteBlock &b : blocks) list.push_back(b.toJson());
    j["blocks"] = std::move(list);
    j["createdAt"] = createdAt.toIso();
    j["updatedAt"] = updatedAt.toIso();
    putOptional(j, "parentId", parentId);
    if (favorite) j["favorite"] = true;
    j["sortOrder"] = sortOrder;
    putOptional(j, "cover", cover);
    if (deletedAt) j["deletedAt"] = deletedAt->toIso();
    putOptional(j, "deletionBatchId", deletionBatchId);
    return j;
}

Note Note::fromJson(const Json &map) {
    if (!map.is_object()) throw AppException(QStringLiteral("type error: a page is not an object"));
    Note n;
    if (const Json *blocks = find(map, "blocks")) {
        if (!blocks->is_array()) typeError("blocks", "a list");
        for (const Json &e : *blocks) {
            if (!e.is_object()) typeError("blocks", "a list of maps");
            n.blocks << NoteBlock::fromJson(e);
        }
    } else if (const auto content = json::strict::optionalText(map, "content"); content && !content->isEmpty()) {
        // The first notes format: one paragraph per line, empty lines included.
        for (const QString &line : content->split(QLatin1Char('\n'))) {
            NoteBlock b;
            b.id = newNoteId();
            b.content = line;
            n.blocks << b;
        }
    }
    n.id = json::strict::requiredText(map, "id");
    n.title = noteText(map, "title", {});
    n.icon = noteText(map, "icon", QStringLiteral("📄"));
    n.colorIndex = json::strict::optionalInt(map, "colorIndex").value_or(0);
    n.createdAt = requiredTime(map, "createdAt");
    n.updatedAt = requiredTime(map, "updatedAt");
    n.parentId = json::strict::optionalText(map, "parentId");
    n.favorite = json::strict::boolOr(map, "favorite", false);
    n.sortOrder = json::strict::optionalInt(map, "sortOrder").value_or(0);
    n.cover = json::strict::optionalText(map, "cover");
    // Lenient: a trash time that cannot be read only loses the time.
    if (const auto deleted = json::strict::optionalText(map, "deletedAt")) n.deletedAt = NoteTime::parse(*deleted);
    n.deletionBatchId = json::strict::optionalText(map, "deletionBatchId");
    return n;
}

QString Note::_stripMd(const QString &text) {
    static const QRegularExpression marks(QStringLiteral("\\*\\*|__|~~|[*`]"));
    QString out = text;
    out.remove(marks);
    return out;
}

QString Note::preview() const {
    for (const NoteBlock &b : blocks) {
        if (b.type == BlockType::divider || b.type == BlockType::subpage || b.type == BlockType::image) continue;
        const QString t = b.content.trimmed();
        if (!t.isEmpty()) return _stripMd(t);
    }
    return {};
}

bool Note::matchesQuery(const QString &query) const {
    const QString q = query.trimmed().toLower();
    if (q.isEmpty()) return true;
    if (title.toLower().contains(q)) return true;
    for (const NoteBlock &b : blocks) {
        if (b.content.toLower().contains(q)) return true;
        if (b.data && b.data->toLower().contains(q)) return true;
    }
    return false;
}
