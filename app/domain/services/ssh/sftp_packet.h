#pragma once
// SFTP version 3 on the wire, as OpenSSH's server speaks it: the request packets we build and
// the replies we read. Pure code without I/O; SftpSession drives it over an SSH channel.
// Every reader throws SftpProtocolError on bytes that do not form what it expects, so a
// damaged or hostile stream ends the SFTP session instead of being half understood.
#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/utf8.h"

namespace Sftp {
enum PacketType : quint8 {
    Init = 1,
    Version = 2,
    Open = 3,
    Close = 4,
    Read = 5,
    Write = 6,
    Lstat = 7,
    Fstat = 8,
    Opendir = 11,
    Readdir = 12,
    Remove = 13,
    Mkdir = 14,
    Rmdir = 15,
    Realpath = 16,
    Stat = 17,
    Rename = 18,
    Extended = 200,
    Status = 101,
    Handle = 102,
    Data = 103,
    Name = 104,
    Attrs = 105,
};

// Status codes of a STATUS reply.
enum StatusCode : quint32 {
    Ok = 0,
    Eof = 1,
    NoSuchFile = 2,
    PermissionDenied = 3,
    Failure = 4, // OpenSSH's answer to most refusals: an existing file on exclusive create, rmdir of a full folder
    BadMessage = 5,
    NoConnection = 6,
    ConnectionLost = 7,
    OpUnsupported = 8,
};

// Open flags (pflags of SSH_FXP_OPEN).
enum OpenFlag : quint32 {
    OpenRead = 0x01,
    OpenWrite = 0x02,
    OpenAppend = 0x04,
    OpenCreate = 0x08,
    OpenTruncate = 0x10,
    OpenExclusive = 0x20,
};

// Largest packet we accept from a server; OpenSSH's own limit is 256 KiB.
constexpr quint32 kMaxPacket = 4 * 1024 * 1024;
} // namespace Sftp

class SftpProtocolError : public AppException {
public:
    using AppException::AppException;
    void raise() const override { throw *this; }
    SftpProtocolError *clone() const override { return new SftpProtocolError(*this); }
};

// File attributes; a field the server did not send is absent.
struct SftpAttributes {
    std::optional<quint64> size;
    std::optional<quint32> uid;
    std::optional<quint32> gid;
    std::optional<quint32> permissions; // mode bits, file type included (0x4000 a folder)
    std::optional<quint32> atime;       // seconds since 1970-01-01 UTC
    std::optional<quint32> mtime;

    bool isDirectory() const { return permissions && ((*permissions >> 12) & 0xF) == 4; }
};

// One entry of a folder listing (a NAME record).
// Paths go to the server as the bytes of utf8::bytesOfName, so a name read from a listing
// (which keeps bytes that are not UTF-8) names the same file in every request.
struct SftpEntry {
    QString name;     // the server's bytes, kept (utf8::nameOfBytes)
    QString longName; // the server's "ls -l" style line, for reading only
    SftpAttributes attrs;
    bool isDirectory() const { return attrs.isDirectory(); }
    QByteArray rawName() const { return utf8::bytesOfName(name); }
    QString shownName() const { return utf8::shownName(name); } // what the user sees
};

// One reply of the server. Which fields are set follows the type.
struct SftpReply {
    quint8 type = 0;
    quint32 id = 0;
    quint32 statusCode = 0;   // Status
    QString statusMessage;    // Status
    QByteArray bytes;         // Handle: the handle; Data: the data
    QList<SftpEntry> entries; // Name
    SftpAttributes attrs;     // Attrs
};

// Builds one packet: length, type, the request id (except for INIT), then the fields.
class SftpPacketWriter {
public:
    SftpPacketWriter(quint8 type, quint32 id);
    static SftpPacketWriter init(quint32 version);

    SftpPacketWriter &u32(quint32 v);
    SftpPacketWriter &u64(quint64 v);
    SftpPacketWriter &string(const QByteArray &s);
    SftpPacketWriter &string(const QString &s) { return string(utf8::bytesOfName(s)); }
    SftpPacketWriter &string(const char *s) { return string(QByteArray(s)); }
    SftpPacketWriter &attrs(const SftpAttributes &a);
    QByteArray finish() const; // the packet with its length in front

private:
    SftpPacketWriter() = default;
    QByteArray m_body;
};

// Reads the fields of one packet body in order; throws SftpProtocolError when it runs out.
class SftpPacketReader {
public:
    explicit SftpPacketReader(const QByteArray &body) : m_body(body) {}
    quint8 u8();
    quint32 u32();
    quint64 u64();
    QByteArray string();
    SftpAttributes attrs();
    bool atEnd() const { return m_pos >= m_body.size(); }

private:
    const char *take(qsizetype n);
    QByteArray m_body;
    qsizetype m_pos = 0;
};

// Cuts the byte stream of the channel into packet bodies (type byte first).
class SftpPacketFramer {
public:
    void append(const QByteArray &bytes) { m_buffer.append(bytes); }
    void append(const char *data, qsizetype size) { m_buffer.append(data, size); }
    // The next whole body; none until one has arrived. Throws on a length above kMaxPacket
    // or of zero.
    std::optional<QByteArray> next();
    qsizetype buffered() const { return m_buffer.size() - m_pos; }

private:
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

namespace Sftp {
// The server's VERSION reply: its version number; the names of the extensions it offers
// ("posix-rename@openssh.com", ...) into `extensions` when given. Throws on another packet.
quint32 parseVersion(const QByteArray &body, QList<QByteArray> *extensions = nullptr);
// The extension that renames over an existing target in one step.
inline constexpr const char *kPosixRename = "posix-rename@openssh.com";
// A reply to a request (STATUS, HANDLE, DATA, NAME or ATTRS). Throws on anything else.
SftpReply parseReply(const QByteArray &body);
// "OK", "EOF", "No such file", ... for messages; "kode N" for codes beyond v3.
QString statusName(quint32 code);
} // namespace Sftp
