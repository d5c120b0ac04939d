#include "domain/services/ssh/sftp_packet.h"

#include <QtEndian>

namespace {

enum AttrFlag : quint32 {
    AttrSize = 0x1,
    AttrUidGid = 0x2,
    AttrPermissions = 0x4,
    AttrAcModTime = 0x8,
    AttrExtended = 0x80000000u,
};

[[noreturn]] void malformed(const QString &what) {
    throw SftpProtocolError(QStringLiteral("Paket SFTP dari server rusak: ") + what);
}

} // namespace

// ---- writing ----

SftpPacketWriter::SftpPacketWriter(quint8 type, quint32 id) {
    m_body.append(char(type));
    u32(id);
}

SftpPacketWriter SftpPacketWriter::init(quint32 version) {
    SftpPacketWriter w;
    w.m_body.append(char(Sftp::Init));
    w.u32(version);
    return w;
}

SftpPacketWriter &SftpPacketWriter::u32(quint32 v) {
    char b[4];
    qToBigEndian(v, b);
    m_body.append(b, 4);
    return *this;
}

SftpPacketWriter &SftpPacketWriter::u64(quint64 v) {
    char b[8];
    qToBigEndian(v, b);
    m_body.append(b, 8);
    return *this;
}

SftpPacketWriter &SftpPacketWriter::string(const QByteArray &s) {
    u32(quint32(s.size()));
    m_body.append(s);
    return *this;
}

SftpPacketWriter &SftpPacketWriter::attrs(const SftpAttributes &a) {
    quint32 flags = 0;
    if (a.size) flags |= AttrSize;
    if (a.uid && a.gid) flags |= AttrUidGid;
    if (a.permissions) flags |= AttrPermissions;
    if (a.atime && a.mtime) flags |= AttrAcModTime;
    u32(flags);
    if (flags & AttrSize) u64(*a.size);
    if (flags & AttrUidGid) u32(*a.uid).u32(*a.gid);
    if (flags & AttrPermissions) u32(*a.permissions);
    if (flags & AttrAcModTime) u32(*a.atime).u32(*a.mtime);
    return *this;
}

QByteArray SftpPacketWriter::finish() const {
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(quint32(m_body.size()), out.data());
    out.append(m_body);
    return out;
}

// ---- reading ----

const char *SftpPacketReader::take(qsizetype n) {
    if (n < 0 || m_body.size() - m_pos < n) malformed(QStringLiteral("isi paket terpotong"));
    const char *p = m_body.constData() + m_pos;
    m_pos += n;
    return p;
}

quint8 SftpPacketReader::u8() { return quint8(*take(1)); }

quint32 SftpPacketReader::u32() { return qFromBigEndian<quint32>(take(4)); }

quint64 SftpPacketReader::u64() { return qFromBigEndian<quint64>(take(8)); }

QByteArray SftpPacketReader::string() {
    const quint32 len = u32();
    if (len > quint32(m_body.size() - m_pos)) malformed(QStringLiteral("panjang teks melebihi paket"));
    const char *p = take(qsizetype(len));
    return QByteArray(p, qsizetype(len));
}

SftpAttributes SftpPacketReader::attrs() {
    SftpAttributes a;
    const quint32 flags = u32();
    if (flags & AttrSize) a.size = u64();
    if (flags & AttrUidGid) {
        a.uid = u32();
        a.gid = u32();
    }
    if (flags & AttrPermissions) a.permissions = u32();
    if (flags & AttrAcModTime) {
        a.atime = u32();
        a.mtime = u32();
    }
    if (flags & AttrExtended) {
        const quint32 count = u32();
        for (quint32 i = 0; i < count; ++i) {
            (void)string(); // type
            (void)string(); // data
        }
    }
    return a;
}

std::optional<QByteArray> SftpPacketFramer::next() {
    if (buffered() < 4) return std::nullopt;
    const quint32 len = qFromBigEndian<quint32>(m_buffer.constData() + m_pos);
    if (len == 0 || len > Sftp::kMaxPacket) malformed(QStringLiteral("panjang paket %1").arg(len));
    if (buffered() < 4 + qsizetype(len)) return std::nullopt;
    QByteArray body = m_buffer.mid(m_pos + 4, qsizetype(len));
    m_pos += 4 + qsizetype(len);
    // Drop what was read once it is a good part of the buffer, not on every packet.
    if (m_pos > 256 * 1024 && m_pos * 2 > m_buffer.size()) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    return body;
}

namespace Sftp {

quint32 parseVersion(const QByteArray &body, QList<QByteArray> *extensions) {
    SftpPacketReader r(body);
    const quint8 type = r.u8();
    if (type != Version) malformed(QStringLiteral("balasan INIT bertipe %1").arg(type));
    const quint32 version = r.u32();
    while (!r.atEnd()) { // extension pairs: name, data
        const QByteArray name = r.string();
        (void)r.string();
        if (extensions) extensions->append(name);
    }
    return version;
}

SftpReply parseReply(const QByteArray &body) {
    SftpPacketReader r(body);
    SftpReply reply;
    reply.type = r.u8();
    reply.id = r.u32();
    switch (reply.type) {
    case Status:
        reply.statusCode = r.u32();
        // Servers of version 3 before the draft's last form may end the packet here.
        if (!r.atEnd()) reply.statusMessage = QString::fromUtf8(r.string());
        if (!r.atEnd()) (void)r.string(); // language tag
        break;
    case Handle:
    case Data: reply.bytes = r.string(); break;
    case Name: {
        const quint32 count = r.u32();
        // Each entry takes at least 12 bytes; a count beyond that is a lie.
        if (count > quint32(body.size() / 12)) malformed(QStringLiteral("jumlah entri %1").arg(count));
        reply.entries.reserve(qsizetype(count));
        for (quint32 i = 0; i < count; ++i) {
            SftpEntry e;
            e.name = utf8::nameOfBytes(r.string());
            e.longName = QString::fromUtf8(r.string());
            e.attrs = r.attrs();
            reply.entries << e;
        }
        break;
    }
    case Attrs: reply.attrs = r.attrs(); break;
    default: malformed(QStringLiteral("tipe balasan %1").arg(reply.type));
    }
    return reply;
}

QString statusName(quint32 code) {
    switch (code) {
    case Ok: return QStringLiteral("OK");
    case Eof: return QStringLiteral("EOF");
    case NoSuchFile: return QStringLiteral("No such file");
    case PermissionDenied: return QStringLiteral("Permission denied");
    case Failure: return QStringLiteral("Failure");
    case BadMessage: return QStringLiteral("Bad message");
    case NoConnection: return QStringLiteral("No connection");
    case ConnectionLost: return QStringLiteral("Connection lost");
    case OpUnsupported: return QStringLiteral("Operation unsupported");
    default: return QStringLiteral("kode %1").arg(code);
    }
}

} // namespace Sftp
