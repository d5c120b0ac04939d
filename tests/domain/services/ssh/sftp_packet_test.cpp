#include <gtest/gtest.h>

#include "domain/services/ssh/sftp_packet.h"

namespace sftp_packet_test {

namespace {

QByteArray body(const QByteArray &packet) { return packet.mid(4); }

// A reply as a server would send it, built with the same writer.
QByteArray nameReply(quint32 id, const QList<SftpEntry> &entries) {
    SftpPacketWriter w(Sftp::Name, id);
    w.u32(quint32(entries.size()));
    for (const SftpEntry &e : entries) w.string(e.name).string(e.longName).attrs(e.attrs);
    return w.finish();
}

TEST(SftpPacket, RepliesReadBackWithTheirFields) {
    SftpEntry dir;
    dir.name = "sub é";
    dir.longName = "drwxr-xr-x 2 u u 4096 Jan 1 00:00 sub é";
    dir.attrs.size = 4096;
    dir.attrs.uid = 1000;
    dir.attrs.gid = 1000;
    dir.attrs.permissions = 040755;
    dir.attrs.atime = 1;
    dir.attrs.mtime = 1700000000;
    SftpEntry bare;
    bare.name = "f";
    const SftpReply r = Sftp::parseReply(body(nameReply(7, {dir, bare})));
    EXPECT_EQ(r.type, Sftp::Name);
    EXPECT_EQ(r.id, 7u);
    ASSERT_EQ(r.entries.size(), 2);
    EXPECT_EQ(r.entries[0].name, dir.name);
    EXPECT_EQ(r.entries[0].longName, dir.longName);
    EXPECT_EQ(r.entries[0].attrs.mtime, 1700000000u);
    EXPECT_TRUE(r.entries[0].isDirectory());
    EXPECT_FALSE(r.entries[1].attrs.size.has_value()); // absent, not zero
    EXPECT_FALSE(r.entries[1].isDirectory());

    const SftpReply status =
        Sftp::parseReply(body(SftpPacketWriter(Sftp::Status, 9).u32(4).string("Failure").string("").finish()));
    EXPECT_EQ(status.statusCode, 4u);
    EXPECT_EQ(status.statusMessage, "Failure");
    // A bare status without message and language, as old servers send it.
    EXPECT_EQ(Sftp::parseReply(body(SftpPacketWriter(Sftp::Status, 9).u32(1).finish())).statusCode, 1u);

    const SftpReply data = Sftp::parseReply(body(SftpPacketWriter(Sftp::Data, 3).string(QByteArray("\0x\1", 3)).finish()));
    EXPECT_EQ(data.bytes, QByteArray("\0x\1", 3));

    // Extended attributes are skipped, the rest still read.
    SftpPacketWriter ext(Sftp::Attrs, 4);
    ext.u32(0x80000000u | 0x1).u64(12).u32(1).string("name@x").string("value");
    const SftpReply attrs = Sftp::parseReply(body(ext.finish()));
    EXPECT_EQ(attrs.attrs.size, 12u);

    EXPECT_EQ(Sftp::parseVersion(body(SftpPacketWriter(Sftp::Version, 3).string("ext").string("1").finish())), 3u);
}

TEST(SftpPacket, TheFramerCutsTheStreamAnywhere) {
    const QByteArray stream = SftpPacketWriter(Sftp::Status, 1).u32(0).string("").string("").finish() +
                              SftpPacketWriter(Sftp::Handle, 2).string("h").finish();
    for (int cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE(cut);
        SftpPacketFramer f;
        f.append(stream.left(cut));
        QList<QByteArray> bodies;
        while (auto b = f.next()) bodies << *b;
        f.append(stream.mid(cut));
        while (auto b = f.next()) bodies << *b;
        ASSERT_EQ(bodies.size(), 2);
        EXPECT_EQ(Sftp::parseReply(bodies[1]).bytes, "h");
        EXPECT_EQ(f.buffered(), 0);
    }
}

TEST(SftpPacket, DamagedPacketsAreRefused) {
    const QByteArray lyingCount = SftpPacketWriter(Sftp::Name, 1).u32(100000).finish();
    const QByteArray shortString = SftpPacketWriter(Sftp::Data, 1).u32(50).finish() + "abc";
    struct Case {
        const char *what;
        QByteArray body;
    } cases[] = {
        {"empty", QByteArray()},
        {"only a type", QByteArray(1, char(Sftp::Status))},
        {"status without code", body(SftpPacketWriter(Sftp::Status, 1).finish())},
        {"a name count beyond the packet", body(lyingCount)},
        {"a string longer than the packet", shortString.mid(4)},
        {"a request type", body(SftpPacketWriter(Sftp::Open, 1).finish())},
    };
    for (const Case &c : cases) EXPECT_THROW(Sftp::parseReply(c.body), SftpProtocolError) << c.what;
    EXPECT_THROW(Sftp::parseVersion(body(SftpPacketWriter(Sftp::Status, 1).finish())), SftpProtocolError);

    for (const QByteArray &header : {QByteArray("\0\0\0\0", 4), QByteArray("\x7f\xff\xff\xff", 4)}) {
        SftpPacketFramer f;
        f.append(header);
        EXPECT_THROW(f.next(), SftpProtocolError);
    }
}

} // namespace

} // namespace sftp_packet_test
