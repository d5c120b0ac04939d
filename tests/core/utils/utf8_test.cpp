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

} // namespace

} // namespace utf8_test
