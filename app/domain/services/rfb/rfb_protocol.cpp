#include "domain/services/rfb/rfb_protocol.h"

#include <algorithm>
#include <cstring>

#include "domain/services/rfb/rfb_des.h"

namespace {

quint32 u32At(const uchar *p) { return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3]; }
int u16At(const uchar *p) { return (int(p[0]) << 8) | p[1]; }
void putU16(QByteArray &b, int v) {
    b.append(char((v >> 8) & 0xFF));
    b.append(char(v & 0xFF));
}
void putU32(QByteArray &b, quint32 v) {
    putU16(b, int(v >> 16));
    putU16(b, int(v & 0xFFFF));
}

} // namespace

QString rfbStateName(RfbState state) {
    switch (state) {
    case RfbState::disconnected: return QStringLiteral("disconnected");
    case RfbState::connecting: return QStringLiteral("connecting");
    case RfbState::handshaking: return QStringLiteral("handshaking");
    case RfbState::authenticating: return QStringLiteral("authenticating");
    case RfbState::initializing: return QStringLiteral("initializing");
    case RfbState::connected: return QStringLiteral("connected");
    case RfbState::error: break;
    }
    return QStringLiteral("error");
}

RfbProtocol::RfbProtocol(std::optional<QString> password, Sink sink) : m_password(std::move(password)), m_sink(std::move(sink)) {}

QByteArray RfbProtocol::setPixelFormat() {
    QByteArray b;
    b.append(char(0)).append(3, '\0');
    b.append(char(32)).append(char(24)).append(char(0)).append(char(1));
    putU16(b, 255);
    putU16(b, 255);
    putU16(b, 255);
    b.append(char(16)).append(char(8)).append(char(0)).append(3, '\0');
    return b;
}

QByteArray RfbProtocol::setEncodings() {
    QByteArray b;
    b.append(char(2)).append(char(0));
    putU16(b, 2);
    putU32(b, 0); // Raw
    putU32(b, 1); // CopyRect
    return b;
}

QByteArray RfbProtocol::updateRequest(bool incremental, int width, int height) {
    QByteArray b;
    b.append(char(3)).append(char(incremental ? 1 : 0));
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, width);
    putU16(b, height);
    return b;
}

QByteArray RfbProtocol::keyEvent(quint32 keysym, bool down) {
    QByteArray b;
    b.append(char(4)).append(char(down ? 1 : 0)).append(2, '\0');
    putU32(b, keysym);
    return b;
}

QByteArray RfbProtocol::pointerEvent(int x, int y, int buttonMask) {
    QByteArray b;
    b.append(char(5)).append(char(buttonMask & 0xFF));
    putU16(b, qBound(0, x, 0xFFFF));
    putU16(b, qBound(0, y, 0xFFFF));
    return b;
}

void RfbProtocol::send(const QByteArray &message) {
    if (m_sink.send) m_sink.send(message);
}

void RfbProtocol::stop() { m_step = Step::Done; }

RfbProtocol::Wait RfbProtocol::waiting() const {
    if (m_step == Step::Done) return {};
    return {m_seq, m_need, m_step != Step::MessageType};
}

RfbFailure RfbProtocol::readFailure(const QString &cause) const {
    QString prefix;
    if (m_step == Step::ServerInit) prefix = QStringLiteral("[ServerInit] ");
    else if (m_step == Step::ServerName) prefix = QStringLiteral("[Server Name] ");
    return {prefix + cause};
}

RfbFailure RfbProtocol::timeoutFailure(int ms) const {
    const QString seconds = ms % 1000 == 0 ? QString::number(ms / 1000) : QString::number(ms / 1000.0);
    RfbFailure f = readFailure(QStringLiteral("Tidak ada data dari server VNC (menunggu %1 byte selama %2s)").arg(m_need).arg(seconds));
    f.timeoutMs = ms;
    return f;
}

void RfbProtocol::begin(Step step, qint64 bytes) {
    m_step = step;
    m_need = bytes;
    m_done = 0;
    ++m_seq;
}

void RfbProtocol::fail(const QString &message) {
    m_step = Step::Done;
    if (m_sink.failed) m_sink.failed(RfbFailure{message});
}

bool RfbProtocol::streamed() const {
    switch (m_step) {
    case Step::RejectText:
    case Step::RawData:
    case Step::ColourSkip:
    case Step::CutText: return true;
    default: return false;
    }
}

void RfbProtocol::feed(QByteArrayView bytes) {
    if (m_step == Step::Done) return;
    if (m_off == m_buf.size()) {
        m_buf.truncate(0);
        m_off = 0;
    }
    m_buf.append(bytes.data(), bytes.size());
    while (m_step != Step::Done && advance()) {}
    if (m_off == m_buf.size()) {
        m_buf.truncate(0);
        m_off = 0;
    } else if (m_off > 65536 && m_off * 2 > m_buf.size()) {
        m_buf.remove(0, m_off);
        m_off = 0;
    }
}

// One step as far as the bytes allow; false when more bytes are needed.
bool RfbProtocol::advance() {
    const qsizetype avail = m_buf.size() - m_off;
    const auto *p = reinterpret_cast<const uchar *>(m_buf.constData()) + m_off;
    if (!streamed()) {
        if (avail < m_need) return false;
        m_off += qsizetype(m_need);
        finishFixed(p);
        return true;
    }
    const qint64 left = m_need - m_done;
    qint64 take = qMin<qint64>(avail, left);
    if (m_step == Step::RawData) take -= take % 4;
    if (take <= 0) return false;
    if (m_step == Step::RawData) applyRaw(p, take / 4);
    else if (m_step != Step::ColourSkip) m_text.append(reinterpret_cast<const char *>(p), qsizetype(qMin<qint64>(take, kMaxCutText - m_text.size())));
    m_off += qsizetype(take);
    m_done += take;
    if (m_done == m_need) finishStreamed();
    return true;
}

void RfbProtocol::finishFixed(const uchar *p) {
    switch (m_step) {
    case Step::Version: {
        const QByteArray raw(reinterpret_cast<const char *>(p), 12);
        const QString text = QString::fromLatin1(raw).trimmed();
        if (!text.startsWith(QLatin1String("RFB"))) {
            fail(QStringLiteral("Bukan server VNC yang valid (response: ") + text + QLatin1Char(')'));
            return;
        }
        m_minor = raw == "RFB 003.003\n" ? 3 : raw == "RFB 003.007\n" ? 7 : 8;
        send(QByteArrayLiteral("RFB 003.00") + QByteArray::number(m_minor) + '\n');
        if (m_sink.reached) m_sink.reached(RfbState::authenticating);
        if (m_step == Step::Done) return;
        begin(m_minor == 3 ? Step::SecType33 : Step::SecCount, m_minor == 3 ? 4 : 1);
        return;
    }
    case Step::SecCount:
        if (p[0] == 0) begin(Step::RejectLength, 4);
        else begin(Step::SecTypes, p[0]);
        return;
    case Step::SecType33: {
        const quint32 t = u32At(p);
        if (t == 0) begin(Step::RejectLength, 4);
        else choose({int(qMin<quint32>(t, 0x7FFFFFFF))});
        return;
    }
    case Step::RejectLength:
        m_text.clear();
        begin(Step::RejectText, u32At(p));
        if (m_need == 0) finishStreamed();
        return;
    case Step::SecTypes: {
        QList<int> types;
        for (qint64 i = 0; i < m_need; ++i) types << p[i];
        choose(types);
        return;
    }
    case Step::NoneResult:
        if (u32At(p) == 0) securityAccepted();
        else fail(QStringLiteral("Auth gagal (None)"));
        return;
    case Step::Challenge:
        send(RfbDes::_vncDesEncrypt(QByteArray(reinterpret_cast<const char *>(p), 16), m_password.value_or(QString())));
        begin(Step::AuthResult, 4);
        return;
    case Step::AuthResult:
        m_authCode = u32At(p);
        if (m_authCode == 0) securityAccepted();
        else if (m_minor == 8) begin(Step::AuthReasonLength, 4);
        else fail(QStringLiteral("Password VNC salah (kode: %1)").arg(m_authCode));
        return;
    case Step::AuthReasonLength: {
        const quint32 length = u32At(p);
        if (length < 1 || length > 1023) fail(QStringLiteral("Password VNC salah (kode: %1)").arg(m_authCode));
        else begin(Step::AuthReasonText, length);
        return;
    }
    case Step::AuthReasonText:
        fail(QStringLiteral("Password VNC salah: ") + QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(m_need)));
        return;
    case Step::ServerInit: {
        const int w = u16At(p), h = u16At(p + 2);
        const quint32 nameLength = u32At(p + 20);
        if (w < 1 || w > kMaxSide || h < 1 || h > kMaxSide) {
            fail(QStringLiteral("ServerInit: dimensi tidak valid (%1x%2). Server mengirim data yang tidak terduga setelah auth.").arg(w).arg(h));
            return;
        }
        if (nameLength > quint32(kMaxNameLength)) {
            fail(QStringLiteral("ServerInit: nama server tidak valid (%1 bytes). Data korup.").arg(nameLength));
            return;
        }
        m_width = w;
        m_height = h;
        if (nameLength == 0) initDone();
        else begin(Step::ServerName, nameLength);
        return;
    }
    case Step::ServerName:
        m_name = QString::fromLatin1(reinterpret_cast<const char *>(p), qsizetype(m_need));
        initDone();
        return;
    case Step::MessageType:
        switch (p[0]) {
        case 0: begin(Step::UpdateHeader, 3); return;
        case 1: begin(Step::ColourHeader, 5); return;
        case 2: begin(Step::MessageType, 1); return; // the bell is ignored
        case 3: begin(Step::CutHeader, 7); return;
        default: fail(QStringLiteral("Pesan tidak dikenal: %1").arg(p[0])); return;
        }
    case Step::UpdateHeader:
        m_rectsLeft = u16At(p + 1);
        if (m_rectsLeft == 0) frameDone();
        else begin(Step::RectHeader, 12);
        return;
    case Step::RectHeader: {
        m_rx = u16At(p);
        m_ry = u16At(p + 2);
        m_rw = u16At(p + 4);
        m_rh = u16At(p + 6);
        const quint32 encoding = u32At(p + 8);
        if (encoding == 0 && m_rw > 0 && m_rh > 0) begin(Step::RawData, qint64(m_rw) * m_rh * 4);
        else if (encoding == 1) begin(Step::CopySource, 4);
        else rectDone(); // an empty Raw, or an encoding we did not ask for: no data follows
        return;
    }
    case Step::CopySource:
        copyRect(u16At(p), u16At(p + 2));
        rectDone();
        return;
    case Step::ColourHeader:
        begin(Step::ColourSkip, qint64(u16At(p + 3)) * 6);
        if (m_need == 0) finishStreamed();
        return;
    case Step::CutHeader:
        m_text.clear();
        begin(Step::CutText, u32At(p + 3));
        if (m_need == 0) finishStreamed();
        return;
    default: return;
    }
}

void RfbProtocol::finishStreamed() {
    switch (m_step) {
    case Step::RejectText: fail(QStringLiteral("Server menolak: ") + QString::fromLatin1(m_text)); return;
    case Step::RawData: rectDone(); return;
    case Step::ColourSkip: begin(Step::MessageType, 1); return;
    case Step::CutText: {
        const QString text = QString::fromLatin1(m_text);
        m_text.clear();
        if (m_sink.cutText) m_sink.cutText(text);
        if (m_step != Step::Done) begin(Step::MessageType, 1);
        return;
    }
    default: return;
    }
}

void RfbProtocol::choose(const QList<int> &types) {
    const bool emptyPassword = !m_password || m_password->isEmpty();
    if (types.contains(1) && emptyPassword) {
        if (m_minor != 3) send(QByteArray(1, char(1)));
        if (m_minor == 8) begin(Step::NoneResult, 4);
        else securityAccepted();
        return;
    }
    if (types.contains(2)) {
        if (m_minor != 3) send(QByteArray(1, char(2)));
        begin(Step::Challenge, 16);
        return;
    }
    QStringList offered;
    for (int t : types) offered << QString::number(t);
    fail(QStringLiteral("Security type tidak didukung. Server menawarkan tipe: [") + offered.join(QStringLiteral(", ")) +
         QStringLiteral("]. Aktifkan \"VNC viewers may control screen with password\" di macOS Sharing."));
}

void RfbProtocol::securityAccepted() {
    if (m_sink.reached) m_sink.reached(RfbState::initializing);
    if (m_step == Step::Done) return;
    send(QByteArray(1, char(1))); // ClientInit: share the desktop
    begin(Step::ServerInit, 24);
}

void RfbProtocol::initDone() {
    m_fb = QByteArray(qsizetype(m_width) * m_height * 4, '\0');
    if (m_sink.reached) m_sink.reached(RfbState::connected);
    if (m_step == Step::Done) return;
    send(setPixelFormat());
    send(setEncodings());
    send(updateRequest(false, m_width, m_height));
    begin(Step::MessageType, 1);
}

void RfbProtocol::rectDone() {
    if (--m_rectsLeft <= 0) frameDone();
    else begin(Step::RectHeader, 12);
}

void RfbProtocol::frameDone() {
    if (m_sink.frame) m_sink.frame();
    if (m_step == Step::Done) return;
    send(updateRequest(true, m_width, m_height));
    begin(Step::MessageType, 1);
}

// Pixels arrive blue, green, red, ignored; a pixel outside the framebuffer on either axis is
// skipped, never wrapped into the next row.
void RfbProtocol::applyRaw(const uchar *p, qint64 pixels) {
    qint64 index = m_done / 4;
    uchar *fb = reinterpret_cast<uchar *>(m_fb.data());
    while (pixels > 0) {
        const int row = int(index / m_rw), col = int(index % m_rw);
        const int run = int(qMin<qint64>(pixels, m_rw - col));
        const int y = m_ry + row;
        if (y < m_height) {
            const int last = qMin(col + run, m_width - m_rx); // columns before the right edge
            uchar *d = fb + (qint64(y) * m_width + m_rx + col) * 4;
            const uchar *s = p;
            for (int c = col; c < last; ++c, d += 4, s += 4) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
                d[3] = 255;
            }
        }
        p += qint64(run) * 4;
        index += run;
        pixels -= run;
    }
}

// Row by row with memmove, walking away from the overlap, so the source is read before it is
// written; only the part inside the framebuffer in source and destination is copied.
void RfbProtocol::copyRect(int sx, int sy) {
    const int w = std::min({m_rw, m_width - sx, m_width - m_rx});
    const int h = std::min({m_rh, m_height - sy, m_height - m_ry});
    if (w <= 0 || h <= 0) return;
    char *fb = m_fb.data();
    const qint64 stride = qint64(m_width) * 4;
    const bool upward = m_ry > sy;
    for (int i = 0; i < h; ++i) {
        const int r = upward ? h - 1 - i : i;
        std::memmove(fb + (m_ry + r) * stride + qint64(m_rx) * 4, fb + (sy + r) * stride + qint64(sx) * 4, size_t(w) * 4);
    }
}
