#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include "domain/services/rfb/rfb_des.h"

namespace rfb_des_test {

namespace {

std::array<std::uint8_t, 8> keyOf(const QByteArray &hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    std::array<std::uint8_t, 8> k{};
    for (int i = 0; i < 8; ++i) k[std::size_t(i)] = std::uint8_t(bytes[i]);
    return k;
}

std::uint64_t blockOf(const QByteArray &hex) { return QByteArray::fromHex(hex).toHex().toULongLong(nullptr, 16); }

// DES-ECB of data under key as OpenSSL computes it (the legacy provider holds DES).
QByteArray opensslDes(const QByteArray &keyHex, const QByteArray &data) {
    QProcess p;
    p.start(QStringLiteral("openssl"), {"enc", "-des-ecb", "-nopad", "-K", QString::fromLatin1(keyHex), "-provider", "legacy",
                                        "-provider", "default"});
    if (!p.waitForStarted(10000)) return {};
    p.write(data);
    p.closeWriteChannel();
    p.waitForFinished(10000);
    return p.readAllStandardOutput();
}

TEST(RfbDes, TheStandardsWorkedExampleEncrypts) {
    const auto subkeys = RfbDes::_desGenerateSubkeys(keyOf("133457799BBCDFF1"));
    EXPECT_EQ(RfbDes::_desEncryptBlock(subkeys, blockOf("0123456789ABCDEF")), 0x85E813540F0AB405ULL);
}

TEST(RfbDes, RandomKeysAndBlocksMatchOpenSsl) {
    if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
    auto *rng = QRandomGenerator::global();
    for (int round = 0; round < 12; ++round) {
        QByteArray key(8, '\0'), block(8, '\0');
        for (int i = 0; i < 8; ++i) {
            key[i] = char(rng->bounded(256));
            block[i] = char(rng->bounded(256));
        }
        SCOPED_TRACE(key.toHex().toStdString() + " " + block.toHex().toStdString());
        const QByteArray expected = opensslDes(key.toHex(), block);
        ASSERT_EQ(expected.size(), 8);
        const std::uint64_t ours = RfbDes::_desEncryptBlock(RfbDes::_desGenerateSubkeys(keyOf(key.toHex())), blockOf(block.toHex()));
        EXPECT_EQ(QByteArray::number(qulonglong(ours), 16).rightJustified(16, '0'), expected.toHex());
    }
}

TEST(RfbDes, VncResponseUsesTheFirstEightBytesBitReversed) {
    if (QStandardPaths::findExecutable("openssl").isEmpty()) GTEST_SKIP() << "openssl is not installed";
    const QByteArray challenge = QByteArray::fromHex("00112233445566778899AABBCCDDEEFF");
    struct Case {
        const char *name;
        QString password;
        QByteArray keyHex; // the key after the bit reversal
    } cases[] = {
        {"empty", QString(), "0000000000000000"},
        {"three characters, five zero bytes", QStringLiteral("abc"), "8646C60000000000"},
        {"ten characters, the first eight", QStringLiteral("12345678ab"), "8C4CCC2CAC6CEC1C"},
        {"cut inside a character", QStringLiteral("1234567\u00e9"), "8C4CCC2CAC6CECC3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RfbDes::_vncDesEncrypt(challenge, c.password).toHex(), opensslDes(c.keyHex, challenge).toHex());
    }
}

} // namespace

} // namespace rfb_des_test
