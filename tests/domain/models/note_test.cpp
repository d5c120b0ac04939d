#include "domain/models/note.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "support/qt_printers.h"

namespace note_test {

Json page(const char *extra = nullptr) {
    Json j = Json::parse(
        R"({"id":"p1","title":"T","createdAt":"2024-05-01T10:00:00.000","updatedAt":"2024-05-02T11:30:00.250","blocks":[]})");
    if (extra) j.merge_patch(Json::parse(extra));
    return j;
}

TEST(NoteJson, PlainPageOmitsUnsetKeysAndReadsBack) {
    Note n = Note::fromJson(page());
    NoteBlock b;
    b.id = "b1";
    n.blocks << b;
    const Json j = n.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"id", "title", "icon", "colorIndex", "blocks", "createdAt", "updatedAt", "sortOrder"}));
    EXPECT_EQ(j["blocks"][0].dump(), R"({"id":"b1","type":"paragraph","content":"","checked":false})");
    EXPECT_EQ(Note::fromJson(j), n);
}

TEST(NoteJson, FullPageKeepsEveryFieldInOrder) {
    Note n = Note::fromJson(page(R"({"parentId":"p0","favorite":true,"sortOrder":3,"cover":"g:4","colorIndex":2,
        "deletedAt":"2024-06-01T08:00:00.000","deletionBatchId":"x","icon":"☀️"})"));
    NoteBlock b;
    b.id = "b";
    b.type = BlockType::code;
    b.language = "sql";
    b.calloutIcon = "💡";
    b.data = "{}";
    b.indent = 2;
    n.blocks << b;
    const Json j = n.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "icon", "colorIndex", "blocks", "createdAt", "updatedAt", "parentId",
                                              "favorite", "sortOrder", "cover", "deletedAt", "deletionBatchId"}));
    EXPECT_EQ(
        j["blocks"][0].dump(),
        R"({"id":"b","type":"code","content":"","checked":false,"language":"sql","calloutIcon":"💡","data":"{}","indent":2})");
    EXPECT_EQ(Note::fromJson(j), n);
}

// Wrong JSON types fail the page; a wrong block kind does not.
TEST(NoteJson, StrictTypes) {
    struct Case {
        const char *patch;
        bool fails;
    } cases[] = {
        {R"({"title":5})", true},
        {R"({"blocks":[{"indent":"2"}]})", true},
        {R"({"blocks":[{"content":7}]})", true},
        {R"({"blocks":{"a":1}})", true},
        {R"({"blocks":[3]})", true},
        {R"({"createdAt":"yesterday"})", true},
        {R"({"updatedAt":12})", true},
        {R"({"id":null})", true},
        {R"({"favorite":"yes"})", true},
        {R"({"sortOrder":1.5})", true},
        {R"({"blocks":null,"content":4})", true},
        {R"({"deletedAt":"yesterday"})", false},
        {R"({"blocks":[{"type":"heading"},{"type":7}]})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.patch);
        if (c.fails)
            EXPECT_THROW(Note::fromJson(page(c.patch)), AppException);
        else
            EXPECT_NO_THROW(Note::fromJson(page(c.patch)));
    }
    const Note n = Note::fromJson(page(R"({"deletedAt":"yesterday","blocks":[{"type":"heading"},{"type":7},{"type":"math"}]})"));
    EXPECT_FALSE(n.deletedAt.has_value());
    EXPECT_EQ(n.blocks[0].type, BlockType::paragraph);
    EXPECT_EQ(n.blocks[1].type, BlockType::paragraph);
    EXPECT_EQ(n.blocks[2].type, BlockType::math);
}

TEST(NoteJson, LegacyContentBecomesParagraphs) {
    Json legacy = page();
    legacy.erase("blocks");
    legacy["content"] = "a\n\nb";
    const Note n = Note::fromJson(legacy);
    ASSERT_EQ(n.blocks.size(), 3);
    QSet<QString> ids;
    for (const NoteBlock &b : n.blocks) {
        EXPECT_EQ(b.type, BlockType::paragraph);
        ids.insert(b.id);
    }
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(n.blocks[0].content, "a");
    EXPECT_EQ(n.blocks[1].content, "");
    EXPECT_EQ(n.blocks[2].content, "b");
    EXPECT_FALSE(n.toJson().contains("content"));

    legacy["blocks"] = nullptr; // null reads the legacy form too
    EXPECT_EQ(Note::fromJson(legacy).blocks.size(), 3);
    legacy["content"] = "";
    EXPECT_TRUE(Note::fromJson(legacy).blocks.isEmpty());
}

TEST(NoteJson, BlockWithoutIdGetsAFreshOne) {
    const Json j = page(R"({"blocks":[{"content":"x"}]})");
    const QString a = Note::fromJson(j).blocks[0].id, b = Note::fromJson(j).blocks[0].id;
    EXPECT_NE(a, b);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$").match(a).hasMatch())
        << a.toStdString();
}

TEST(NoteTime, TextForms) {
    struct Case {
        const char *in;
        const char *out; // nullptr: unreadable
    } cases[] = {
        {"2024-05-01T10:00:00.000", "2024-05-01T10:00:00.000"},
        {"2024-05-01T10:00:00.123456", "2024-05-01T10:00:00.123456"},
        {"2024-05-01T10:00:00.123000", "2024-05-01T10:00:00.123"},
        {"2024-05-01T10:00:00", "2024-05-01T10:00:00.000"},
        {"2024-02-30T10:00:00.000", nullptr},
        {"2024-05-01T25:00:00", nullptr},
        {"yesterday", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        const auto t = NoteTime::parse(c.in);
        if (!c.out) {
            EXPECT_FALSE(t.has_value());
            continue;
        }
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(t->toIso(), c.out);
    }
}

TEST(NoteTime, ZoneDesignatorIsReadAsLocalTime) {
    const auto utc = NoteTime::parse("2024-05-01T10:00:00.000001Z");
    const auto plus = NoteTime::parse("2024-05-01T17:00:00.000001+07:00");
    ASSERT_TRUE(utc && plus);
    EXPECT_EQ(*utc, *plus);
    EXPECT_EQ(utc->msecsSinceEpoch(), 1714557600000);
    EXPECT_EQ(*utc, NoteTime::fromUtcMicros(1714557600000001));
    EXPECT_FALSE(utc->toIso().endsWith('Z'));
    EXPECT_TRUE(utc->toIso().endsWith(".000001"));
}

TEST(NoteBlockCopy, NullKeepsAndLanguageIsCarried) {
    NoteBlock b;
    b.id = "b";
    b.language = "sql";
    b.data = "old";
    b.calloutIcon = "💡";
    const NoteBlock c = b.copyWith({.type = BlockType::code, .data = std::nullopt});
    EXPECT_EQ(c.type, BlockType::code);
    EXPECT_EQ(c.language, "sql");
    EXPECT_EQ(c.data, "old");
    EXPECT_EQ(c.calloutIcon, "💡");
    EXPECT_EQ(c.id, "b");
    const NoteBlock d = b.copyWith({.content = "x", .data = "new", .indent = 3});
    EXPECT_EQ(d.content, "x");
    EXPECT_EQ(d.data, "new");
    EXPECT_EQ(d.indent, 3);
}

} // namespace note_test

TEST(NoteHelpers, PreviewSkipsNonTextBlocksAndStripsMarks) {
    auto block = [](BlockType t, const char *content) {
        NoteBlock b;
        b.id = newNoteId();
        b.type = t;
        b.content = QString::fromUtf8(content);
        return b;
    };
    const struct {
        QList<NoteBlock> blocks;
        const char *preview;
    } cases[] = {
        {{block(BlockType::divider, ""), block(BlockType::image, "/p.png"), block(BlockType::subpage, "id")}, ""},
        {{block(BlockType::paragraph, "   "), block(BlockType::h1, "  **Bold** and `code` and snake_case  ")},
         "Bold and code and snake_case"},
        {{block(BlockType::image, "/x.png"), block(BlockType::todo, "__a__ ~~b~~ *c* ~d~ [l](u) # h")}, "a b c ~d~ [l](u) # h"},
        {{}, ""},
    };
    for (const auto &c : cases) {
        Note n;
        n.blocks = c.blocks;
        EXPECT_EQ(n.preview(), QString::fromUtf8(c.preview));
    }
    // Left to right, the pair first: three asterisks lose all three.
    EXPECT_EQ(Note::_stripMd(QStringLiteral("***x***")), "x");
}

TEST(NoteHelpers, MatchesQueryIsATrimmedLowerCaseSubstring) {
    Note n;
    n.title = QStringLiteral("Weekly Plan");
    NoteBlock text;
    text.content = QStringLiteral("Call the Vendor");
    NoteBlock table;
    table.type = BlockType::table;
    table.data = QStringLiteral("{\"rows\":[[\"Owner\",\"Due\"]]}");
    NoteBlock cols;
    cols.type = BlockType::columns;
    cols.data = QStringLiteral("{\"cols\":[\"left\",\"right\"]}");
    n.blocks = {text, table, cols};
    const struct {
        const char *query;
        bool matches;
    } cases[] = {{"", true},          {"   ", true},       {"  plan ", true},  {"VENDOR", true}, {"owner", true},
                 {"rows", true},      {"cols", true},     {"weekly plan", true}, {"plan weekly", false},
                 {"nothing", false}};
    for (const auto &c : cases) EXPECT_EQ(n.matchesQuery(QString::fromUtf8(c.query)), c.matches) << c.query;
}
