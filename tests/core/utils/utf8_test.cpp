#include <gtest/gtest.h>

#include <QStringDecoder>

#include "core/utils/utf8.h"

namespace utf8_test {

namespace {

// The converters for long texts give exactly what Qt's own give, for texts that mix ASCII runs
// of every length around the 16- and 32-character steps with other characters, byte-order marks,
// surrogate pairs, lone surrogates and bytes that are not UTF-8.
TEST(Utf8, ConvertsAsQtDoes) {
    const QStringList parts = {"a", QString(15, 'b'), QString(16, 'c'), QString(31, 'd'), QString(33, 'e'), QString(70, 'f'),
                               QString::fromUtf8("é"), QString::fromUtf8("日本"), QString::fromUtf8("🚀"), QString(QChar(0xFEFF)),
                               QString(QChar(0xD800)), QString(QChar(0xDC00)), "\n"};
    for (int round = 0; round < 400; ++round) {
        QString text;
        unsigned seed = unsigned(round);
        for (int k = 0; k < 1 + round % 9; ++k, seed = seed * 7 + 3) text += parts[qsizetype(seed % unsigned(parts.size()))];
        const QByteArray bytes = text.toUtf8();
        EXPECT_EQ(utf8::fromText(text), bytes);
        bool valid = false;
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        EXPECT_EQ(utf8::toText(bytes, &valid), QString(strict(bytes)));
        EXPECT_TRUE(valid);
        // Cut anywhere, the part before an incomplete character decodes alone.
        const qsizetype cut = round % (bytes.size() + 1);
        const QByteArrayView head = QByteArrayView(bytes).first(cut);
        QString out(head.size(), Qt::Uninitialized);
        char16_t *begin = reinterpret_cast<char16_t *>(out.data());
        char16_t *end = utf8::decodeInto(begin, head.first(head.size() - utf8::cutCharacter(head)));
        ASSERT_NE(end, nullptr) << text.toStdString() << " cut at " << cut;
    }
    const QByteArray broken[] = {"\xC3\x28", "a\xE2\x82", "\xED\xA0\x80", "\xC0\xAF", "\xFF", QByteArray(40, 'x') + "\x80"};
    for (const QByteArray &bytes : broken) {
        bool valid = true;
        QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        EXPECT_EQ(utf8::toText(bytes, &valid), QString(strict(bytes))) << bytes.toHex().toStdString();
        EXPECT_FALSE(valid);
        QString out(bytes.size(), Qt::Uninitialized);
        EXPECT_EQ(utf8::decodeInto(reinterpret_cast<char16_t *>(out.data()), bytes), nullptr);
        EXPECT_FALSE(utf8::isValid(bytes.constData(), size_t(bytes.size())));
    }
    EXPECT_EQ(utf8::cutCharacter("ab\xE2\x82"), 2);
    EXPECT_EQ(utf8::cutCharacter("ab\xE2\x82\xAC"), 0);
    EXPECT_EQ(utf8::cutCharacter("\xF0\x9F\x9A"), 3);
}


// Server names keep their bytes through text: each case goes to a name and back unchanged,
// and the user's form has U+FFFD exactly where a byte was not UTF-8.
TEST(Utf8, NamesKeepBytesThatAreNotUtf8) {
    const struct {
        QByteArray bytes;
        const char *shown; // UTF-8
    } cases[] = {
        {"plain.txt", "plain.txt"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"\xEF\xBB\xBF" "bom", "\xEF\xBB\xBF" "bom"},                  // a leading byte-order mark stays
        {"latin1-caf\xE9.txt", "latin1-caf\xEF\xBF\xBD.txt"},         // a Latin-1 byte
        {"\xFF\xFE", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},            // a truncated character
        {"\xED\xB2\x80x", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDx"}, // an encoded surrogate
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                   // an overlong "/"
        {"mix\x80\xF0\x9F\x9A\x80", "mix\xEF\xBF\xBD\xF0\x9F\x9A\x80"},
        // U+1F0A0's second half lies in the kept bytes' range: it is not a byte
        {"card\xF0\x9F\x82\xA0", "card\xF0\x9F\x82\xA0"},
        {"\xFF" "card\xF0\x9F\x82\xA0", "\xEF\xBF\xBD" "card\xF0\x9F\x82\xA0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        const QString name = utf8::nameOfBytes(c.bytes);
        EXPECT_EQ(utf8::bytesOfName(name), c.bytes);
        EXPECT_EQ(utf8::shownName(name), utf8::toText(c.shown));
        EXPECT_EQ(utf8::keepsBytes(name), !utf8::isValid(c.bytes.constData(), size_t(c.bytes.size())));
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << "a kept byte never reads as a separator";
    }
}

} // namespace

} // namespace utf8_test
