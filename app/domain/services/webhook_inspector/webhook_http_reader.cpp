#include "domain/services/webhook_inspector/webhook_http_reader.h"

namespace {

bool webhookTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool webhookIsToken(QByteArrayView text) {
    if (text.isEmpty()) return false;
    for (char c : text)
        if (!webhookTokenChar(c)) return false;
    return true;
}

QByteArray webhookHeader(const WebhookHttpRequest &r, QByteArrayView name) {
    QByteArray joined;
    for (const auto &h : r.headers)
        if (h.first == name) joined += (joined.isEmpty() ? QByteArray() : QByteArrayLiteral(",")) + h.second;
    return joined;
}

} // namespace

bool WebhookHttpReader::takeContinueWanted() {
    const bool wanted = m_continue;
    m_continue = false;
    return wanted;
}

void WebhookHttpReader::feed(const QByteArray &bytes) {
    if (m_error) return;
    m_buffer += bytes;
    while (!m_error) {
        if (m_phase == Phase::Head) {
            if (!readHead()) break;
        } else if (!readBody()) {
            break;
        }
    }
}

bool WebhookHttpReader::readHead() {
    // Blank lines before a request line are allowed between keep-alive requests.
    while (m_buffer.startsWith("\r\n")) m_buffer.remove(0, 2);
    const qsizetype end = m_buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_buffer.size() > kHeadLimit) fail(431);
        return false;
    }
    if (end > kHeadLimit) {
        fail(431);
        return false;
    }
    QList<QByteArray> lines;
    for (qsizetype at = 0; at <= end;) {
        const qsizetype eol = m_buffer.indexOf("\r\n", at);
        lines.append(m_buffer.mid(at, eol - at));
        at = eol + 2;
    }
    m_buffer.remove(0, end + 4);
    m_current = {};
    const QByteArray &requestLine = lines[0];
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() != 3 || !webhookIsToken(parts[0]) || parts[1].isEmpty() ||
        !(parts[2] == "HTTP/1.1" || parts[2] == "HTTP/1.0")) {
        fail(400);
        return false;
    }
    m_current.method = parts[0];
    m_current.target = parts[1];
    const qsizetype q = parts[1].indexOf('?');
    m_current.path = q < 0 ? parts[1] : parts[1].left(q);
    if (q >= 0) {
        m_current.hasQuery = true;
        m_current.query = parts[1].mid(q + 1);
        const qsizetype hash = m_current.query.indexOf('#');
        if (hash >= 0) m_current.query.truncate(hash);
    }
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.contains('\n') || line.contains('\r')) {
            fail(400);
            return false;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || !webhookIsToken(QByteArrayView(line).first(colon))) {
            fail(400);
            return false;
        }
        m_current.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    const QByteArray connection = webhookHeader(m_current, "connection").toLower();
    m_current.keepAlive = parts[2] == "HTTP/1.1" ? !connection.contains("close") : connection.contains("keep-alive");
    const QByteArray te = webhookHeader(m_current, "transfer-encoding").toLower().trimmed();
    const QByteArray cl = webhookHeader(m_current, "content-length").trimmed();
    if (!te.isEmpty()) {
        // A length and a coding together could be read two ways by two servers: refused.
        if (te != "chunked" || !cl.isEmpty()) {
            fail(te != "chunked" ? 501 : 400);
            return false;
        }
        m_phase = Phase::ChunkSize;
    } else if (!cl.isEmpty()) {
        bool ok = false;
        const qint64 length = cl.toLongLong(&ok);
        if (!ok || length < 0 || cl.startsWith('+') || cl.contains(',')) {
            fail(400);
            return false;
        }
        if (length > m_bodyLimit) return overLimit();
        m_remaining = length;
        m_phase = Phase::Sized;
    } else {
        finish();
        return true;
    }
    if (webhookHeader(m_current, "expect").toLower() == "100-continue") m_continue = true;
    return true;
}

bool WebhookHttpReader::overLimit() {
    m_current.body.clear();
    m_current.bodyTooLarge = true;
    m_current.keepAlive = false;
    finish();
    fail(413);
    return false;
}

bool WebhookHttpReader::readBody() {
    switch (m_phase) {
    case Phase::Head:
        return false;
    case Phase::Sized: {
        const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
        m_current.body += m_buffer.left(take);
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining > 0) return false;
        finish();
        return true;
    }
    case Phase::ChunkSize: {
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol < 0) {
            if (m_buffer.size() > 1024) fail(400);
            return false;
        }
        QByteArray size = m_buffer.left(eol);
        m_buffer.remove(0, eol + 2);
        const qsizetype semi = size.indexOf(';');
        if (semi >= 0) size.truncate(semi);
        size = size.trimmed();
        bool ok = false;
        const qint64 n = size.toLongLong(&ok, 16);
        if (!ok || n < 0 || size.size() > 15 || size.startsWith('+') || size.startsWith('-')) {
            fail(400);
            return false;
        }
        if (n == 0) {
            m_phase = Phase::Trailers;
            return true;
        }
        if (m_current.body.size() + n > m_bodyLimit) return overLimit();
        m_remaining = n;
        m_phase = Phase::ChunkData;
        return true;
    }
    case Phase::ChunkData: {
        const qsizetype take = qsizetype(qMin<qint64>(m_remaining, m_buffer.size()));
        if (take == 0) return false;
        m_current.body += m_buffer.left(take);
        m_buffer.remove(0, take);
        m_remaining -= take;
        if (m_remaining > 0) return false;
        m_phase = Phase::ChunkEnd;
        return true;
    }
    case Phase::ChunkEnd:
        if (m_buffer.size() < 2) return false;
        if (!m_buffer.startsWith("\r\n")) {
            fail(400);
            return false;
        }
        m_buffer.remove(0, 2);
        m_phase = Phase::ChunkSize;
        return true;
    case Phase::Trailers: {
        const qsizetype eol = m_buffer.indexOf("\r\n");
        if (eol < 0) {
            if (m_buffer.size() > kHeadLimit) fail(431);
            return false;
        }
        m_buffer.remove(0, eol + 2);
        if (eol == 0) finish(); // trailer fields are read and dropped
        return true;
    }
    }
    return false;
}

void WebhookHttpReader::finish() {
    m_done.append(std::move(m_current));
    m_current = {};
    m_phase = Phase::Head;
    m_remaining = 0;
    m_continue = false;
}
