#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include "core/l10n/app_strings.h"
#include "domain/services/quick_utils/encoders.h"
#include "support/python_oracle.h"
#include "support/qt_printers.h"

namespace encoders_test {

using namespace Encoders;

std::optional<QByteArray> encRun(const QString &program, const QStringList &args, const QByteArray &input) {
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty()) return std::nullopt;
    QProcess p;
    p.start(exe, args);
    if (!p.waitForStarted(15000)) return std::nullopt;
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished(5000);
        return std::nullopt;
    }
    return p.readAllStandardOutput();
}

// A text of random characters, some outside ASCII and some beyond the BMP.
QString encRandomText(QRandomGenerator &rng, int maxLength) {
    static const char32_t extra[] = {U'é', U'ß', U'中', U'😀', U'\n', U' ', U'%', U'€'};
    QString s;
    const int n = int(rng.bounded(maxLength + 1));
    for (int i = 0; i < n; ++i) {
        if (rng.bounded(4) == 0) s += QString::fromUcs4(&extra[rng.bounded(int(std::size(extra)))], 1);
        else s += QChar(char16_t(0x20 + rng.bounded(0x5F)));
    }
    return s;
}

TEST(Base64Codec, AgreesWithCoreutilsBothWays) {
    QRandomGenerator rng(155);
    for (int round = 0; round < 40; ++round) {
        const QString text = encRandomText(rng, 200);
        if (text.isEmpty()) continue;
        const auto theirs = encRun(QStringLiteral("base64"), {QStringLiteral("-w0")}, text.toUtf8());
        if (!theirs) GTEST_SKIP() << "base64 is not installed";
        EXPECT_EQ(base64Encode(text), QString::fromLatin1(*theirs)) << text.toStdString();
        const auto back = encRun(QStringLiteral("base64"), {QStringLiteral("-d")}, base64Encode(text).toLatin1());
        ASSERT_TRUE(back);
        EXPECT_EQ(QString::fromUtf8(*back), text);
        EXPECT_EQ(base64Decode(QString::fromLatin1(*theirs)).text, text);
    }
}

// Long texts are encoded a piece at a time with the bytes short of a group carried over, and
// decoded group by group: random lengths and characters put every carry at the seams.
TEST(Base64Codec, LongTextsAgreeWithQt) {
    QRandomGenerator rng(8192);
    static const char16_t wide[] = {u'é', u'中', u'€', u'ß'};
    for (int round = 0; round < 12; ++round) {
        QString text;
        const int n = 8000 + int(rng.bounded(25000));
        for (int i = 0; i < n; ++i)
            text += rng.bounded(3) == 0 ? QChar(wide[rng.bounded(4)]) : QChar(char16_t(0x20 + rng.bounded(0x5F)));
        const QByteArray utf8 = text.toUtf8(); // no surrogates, so exactly our bytes
        const QString encoded = base64Encode(text);
        ASSERT_EQ(encoded, QString::fromLatin1(utf8.toBase64())) << n;
        EXPECT_EQ(base64OfBytes(utf8), utf8.toBase64());
        EXPECT_EQ(base64Decode(encoded).text, text);
        QString error;
        EXPECT_EQ(bytesOfBase64(encoded.toLatin1(), &error), utf8);
        // A fault deep inside is named at its place, as in a short text.
        QString bad = encoded;
        bad[bad.size() / 2] = QLatin1Char('*');
        const Decoded refused = base64Decode(bad);
        EXPECT_FALSE(refused.text);
        EXPECT_TRUE(refused.error.contains(QString::number(bad.size() / 2 + 1))) << refused.error.toStdString();
    }
}

TEST(Base64Codec, DecodeTable) {
    AppStrings::setLanguage(QStringLiteral("en"));
    struct Case {
        QString input;
        std::optional<QString> want; // nullopt: refused
    };
    const QList<Case> cases = {
        {"  aGk=  \n", QStringLiteral("hi")},          // blanks around the code are ignored
        {"\n\taGVsbG8=\r\n", QStringLiteral("hello")},
        {"aGVs\nbG8=", std::nullopt},                 // a line break inside is refused
        {"aGVs bG8=", std::nullopt},
        {"abc", std::nullopt},                        // not a multiple of four
        {"aGk", std::nullopt},
        {"   ", QString()},                           // blanks only: nothing to decode
        {"-_-_", QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")}, // url alphabet, bytes not UTF-8
        {"+/+/", QString::fromUtf8("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
        {"/w==", QString::fromUtf8("\xEF\xBF\xBD")},  // 0xFF alone is no UTF-8
        {"4pyTIMOgIGxhIG1vZGU=", QString::fromUtf8("✓ à la mode")},
        {"aGk==", std::nullopt},                      // too much padding
        {"a===", std::nullopt},
        {"aG=k", std::nullopt},                       // padding inside
        {"aGk*", std::nullopt},
    };
    for (const Case &c : cases) {
        const Decoded d = base64Decode(c.input);
        EXPECT_EQ(d.text, c.want) << c.input.toStdString();
        if (!c.want) {
            EXPECT_FALSE(d.error.isEmpty()) << c.input.toStdString();
        }
    }
    // Leading blanks are part of what is encoded.
    EXPECT_EQ(base64Encode(QStringLiteral("  x")), "ICB4");
    // An unpaired surrogate goes as U+FFFD, never as "?".
    EXPECT_EQ(base64Encode(QString(QChar(0xD800))), "77+9");
}

TEST(UrlCodec, AgreesWithNode) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) GTEST_SKIP() << "node is not installed";
    QRandomGenerator rng(7);
    QStringList texts;
    for (int i = 0; i < 60; ++i) texts << encRandomText(rng, 60);
    texts << QStringLiteral("?&=/ #!$'()*+,-.:;@_~") << QStringLiteral("a b") << QStringLiteral("é");
    // One JSON line per text in, encodeURI and decodeURIComponent(encodeURI) out.
    QByteArray input;
    for (const QString &t : texts) {
        QString esc = t;
        esc.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\"")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
        input += "\"" + esc.toUtf8() + "\"\n";
    }
    const auto out = encRun(node, {QStringLiteral("-e"),
                                   QStringLiteral("const lines=require('fs').readFileSync(0,'utf8').split('\\n').filter(Boolean);"
                                                  "for(const l of lines){const t=JSON.parse(l);const e=encodeURI(t);"
                                                  "console.log(JSON.stringify([e,decodeURIComponent(e)]));}")},
                            input);
    ASSERT_TRUE(out);
    const QList<QByteArray> lines = out->split('\n');
    for (int i = 0; i < texts.size(); ++i) {
        const QJsonArray pair = QJsonDocument::fromJson(lines[i]).array();
        EXPECT_EQ(urlEncode(texts[i]), pair[0].toString()) << texts[i].toStdString();
        EXPECT_EQ(urlDecode(pair[0].toString()).text, pair[1].toString());
    }
    // decodeURIComponent decodes reserved escapes too.
    EXPECT_EQ(urlDecode(QStringLiteral("%2F%3F%26")).text, QStringLiteral("/?&"));
}

TEST(UrlCodec, DecodeFailures) {
    AppStrings::setLanguage(QStringLiteral("en"));
    for (const char *bad : {"%", "abc%", "%4", "%zz", "%C3", "%C3%28", "%ED%A0%80", "%C0%AF"})
        EXPECT_FALSE(urlDecode(QString::fromLatin1(bad)).text) << bad;
    EXPECT_FALSE(urlDecode(QStringLiteral("café")).text); // non-ASCII, even without an escape
    EXPECT_EQ(urlDecode(QStringLiteral("a+b%20c")).text, QStringLiteral("a+b c"));
    EXPECT_EQ(urlEncode(QStringLiteral("a b")), "a%20b");
    EXPECT_EQ(urlEncode(QStringLiteral("é")), "%C3%A9");
    EXPECT_EQ(urlEncode(QStringLiteral("?&=/")), "?&=/");
    EXPECT_EQ(urlEncode(QString(QChar(0xDC00))), "%EF%BF%BD");
}

// Tokens made by PyJWT, the header and payload read back member by member.
TEST(JwtReader, TokensFromPyJwt) {
    const auto out = testpy::runPython(QStringLiteral("import jwt\n"
                                                      "print(jwt.encode({'sub':'ayu','exp':1700000000,'iat':1690000000,'n':'é😀'}, 'k', algorithm='HS256'))\n"),
                                       {});
    if (!out || out->trimmed().isEmpty()) GTEST_SKIP() << "python3-jwt is not installed";
    const QString token = QString::fromLatin1(out->trimmed());
    const JwtDecoded d = decodeJwt(QStringLiteral("  ") + token + QStringLiteral("\n"));
    ASSERT_TRUE(d.header && d.payload) << d.error.toStdString();
    EXPECT_TRUE(d.error.isEmpty());
    QStringList names;
    for (const auto &m : d.payload->members) names << m.name;
    EXPECT_EQ(names, QStringList({"sub", "exp", "iat", "n"}));
    EXPECT_EQ(d.payload->members[3].value.text, QString::fromUtf8("é😀"));
    EXPECT_TRUE(hasTimeMembers(*d.payload));
    QStringList withLocal;
    for (const auto &m : withLocalTimes(*d.payload).members) withLocal << m.name;
    EXPECT_EQ(withLocal, QStringList({"sub", "exp", "iat", "n", "exp_local", "iat_local"}));
    EXPECT_EQ(d.header->members[0].name, "alg");
}

TEST(JwtReader, FailuresAndLocalTimes) {
    AppStrings::setLanguage(QStringLiteral("en"));
    auto part = [](const char *json) { return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)); };
    const QString header = part(R"({"alg":"none"})");
    struct Case {
        QString token;
        QString errorStart; // "" for success
    };
    const QList<Case> cases = {
        {header + "." + part(R"({"a":1})") + ".sig", ""},
        {header + "." + part(R"({"a":1})") + ".sig.x", "Exception: Token JWT harus memiliki 3 bagian yang dipisahkan titik."},
        {header + ".sig", "Exception: Token JWT harus memiliki 3 bagian"},
        {header + "..sig", "unexpected end of input"},           // the empty payload fails in the JSON reader
        {"abcde." + part("{}") + ".s", "Exception: Illegal base64url string!"}, // length 1 mod 4
        {header + "." + part("[1,2]") + ".s", "A token part is not a JSON object"},
        {header + "." + QString::fromLatin1(QByteArray("\xff\xfe").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + ".s",
         "The decoded bytes are not valid UTF-8"},
    };
    for (const Case &c : cases) {
        const JwtDecoded d = decodeJwt(c.token);
        if (c.errorStart.isEmpty()) {
            EXPECT_TRUE(d.error.isEmpty()) << d.error.toStdString();
            EXPECT_TRUE(d.payload);
        } else {
            EXPECT_TRUE(d.error.contains(c.errorStart)) << c.token.toStdString() << " -> " << d.error.toStdString();
            EXPECT_FALSE(d.header || d.payload);
        }
    }
    // JSON null counts as absent, and is no error.
    const JwtDecoded nul = decodeJwt(header + "." + part("null") + ".s");
    EXPECT_TRUE(nul.header && !nul.payload && nul.error.isEmpty());
    EXPECT_FALSE(decodeJwt(QStringLiteral("   ")).header);
}

TEST(JwtReader, LocalTimeMembers) {
    // TZ for this process only; restored at the end.
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "UTC");
    tzset();
    auto viewer = [](const char *json) {
        return jsonViewerText(*JsonText::read(QString::fromUtf8(json)).value);
    };
    EXPECT_EQ(viewer(R"({"exp":0})"), "{\n  \"exp\": 0,\n  \"exp_local\": \"1970-01-01 00:00:00.000\"\n}");
    // A fraction, a text or a date beyond the representable ones adds nothing.
    EXPECT_EQ(viewer(R"({"exp":0.5})"), "{\n  \"exp\": 0.5\n}");
    EXPECT_EQ(viewer(R"({"iat":"0"})"), "{\n  \"iat\": \"0\"\n}");
    EXPECT_EQ(viewer(R"({"exp":9223372036854775807})"), "{\n  \"exp\": 9223372036854775807\n}");
    EXPECT_EQ(viewer(R"({"exp":8640000000001})"), "{\n  \"exp\": 8640000000001\n}");
    // An existing member keeps its place and gets the new value; iat_local follows exp_local.
    EXPECT_EQ(viewer(R"({"exp_local":"x","iat":86400,"exp":-1})"),
              "{\n  \"exp_local\": \"1969-12-31 23:59:59.000\",\n  \"iat\": 86400,\n  \"exp\": -1,\n"
              "  \"iat_local\": \"1970-01-02 00:00:00.000\"\n}");
    EXPECT_TRUE(hasTimeMembers(*JsonText::read(QStringLiteral(R"({"exp":0.5})")).value));
    EXPECT_FALSE(hasTimeMembers(*JsonText::read(QStringLiteral(R"({"expiry":1})")).value));
    qputenv("TZ", "Asia/Jakarta");
    tzset();
    EXPECT_EQ(viewer(R"({"exp":0})"), "{\n  \"exp\": 0,\n  \"exp_local\": \"1970-01-01 07:00:00.000\"\n}");
    if (oldTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
}

} // namespace encoders_test
