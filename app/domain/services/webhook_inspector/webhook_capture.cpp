#include "domain/services/webhook_inspector/webhook_capture.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include "core/utils/json.h"
#include "core/utils/shell_quote.h"
#include "domain/services/webhook_inspector/webhook_http_reader.h"

bool WebhookCapture::isJson() const {
    for (const auto &h : headers) {
        if (h.first.toLower() == QLatin1String("content-type")) {
            if (h.second.contains(QLatin1String("json"))) return true;
            break;
        }
    }
    const QString t = body.trimmed();
    return t.startsWith(u'{') || t.startsWith(u'[');
}

QString WebhookText::bodyText(const QByteArray &bytes) {
    if (bytes.isEmpty()) return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError()) return u'<' + QString::number(bytes.size()) + QStringLiteral(" byte biner>");
    return text;
}

QList<QPair<QString, QString>> WebhookText::headerMap(const QList<QPair<QByteArray, QByteArray>> &lines) {
    QList<QPair<QString, QString>> out;
    for (const auto &line : lines) {
        const QString name = QString::fromLatin1(line.first).toLower();
        const QString value = QString::fromUtf8(line.second);
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == name; });
        if (it == out.end()) out.append({name, value});
        else it->second += QStringLiteral(", ") + value;
    }
    return out;
}

WebhookCapture WebhookText::captureOf(const WebhookHttpRequest &request, int id, const QString &remote, const QDateTime &time,
                                      int microseconds, const QString &tooLargeNote) {
    WebhookCapture c;
    c.id = id;
    c.method = QString::fromLatin1(request.method);
    c.path = QString::fromUtf8(request.path);
    c.query = QString::fromUtf8(request.query);
    c.body = request.bodyTooLarge ? tooLargeNote : bodyText(request.body);
    c.remote = remote.isEmpty() ? QStringLiteral("?") : remote;
    c.headers = headerMap(request.headers);
    c.time = time;
    c.microseconds = microseconds;
    return c;
}

QString WebhookText::pretty(const QString &text) {
    const std::string raw = text.toStdString();
    if (!Json::accept(raw)) return text;
    try {
        return QString::fromStdString(Json::parse(raw).dump(2, ' ', false, Json::error_handler_t::replace));
    } catch (const std::exception &) {
        return text;
    }
}

QString WebhookText::shellWord(const QString &text) { return ::singleQuoted(text); }

QString WebhookText::asCurl(const WebhookCapture &c, const QString &portText) {
    QString url = QStringLiteral("http://localhost:") + portText.trimmed() + c.path;
    if (!c.query.isEmpty()) url += u'?' + c.query;
    QString out = QStringLiteral("curl -X ") + shellWord(c.method) + u' ' + shellWord(url);
    const QString more = QStringLiteral(" \\\n  ");
    for (const auto &h : c.headers) {
        const QString lower = h.first.toLower();
        if (lower == QLatin1String("host") || lower == QLatin1String("content-length")) continue;
        out += more + QStringLiteral("-H ") + shellWord(h.first + QStringLiteral(": ") + h.second);
    }
    if (!c.body.trimmed().isEmpty()) out += more + QStringLiteral("-d ") + shellWord(c.body);
    return out;
}

QString WebhookText::time(const QDateTime &t) { return t.time().toString(QStringLiteral("HH:mm:ss")); }

QString WebhookText::detailTime(const QDateTime &t, int microseconds) {
    const QString base = t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    return microseconds == 0 ? base : base + QString::number(microseconds).rightJustified(3, u'0');
}

quint32 WebhookText::methodColor(const QString &method) {
    if (method == QLatin1String("GET")) return 0xFF0CBB52;
    if (method == QLatin1String("POST")) return 0xFFFFA41C;
    if (method == QLatin1String("PUT")) return 0xFF1098F7;
    if (method == QLatin1String("PATCH")) return 0xFF8B5CF6;
    if (method == QLatin1String("DELETE")) return 0xFFFF4747;
    return 0xFF6B7785;
}

bool WebhookText::isMediaType(const QString &text) {
    static const QRegularExpression media(QStringLiteral(
        R"(^[!#$%&'*+.^_`|~0-9A-Za-z-]+/[!#$%&'*+.^_`|~0-9A-Za-z-]+(\s*;\s*[!#$%&'*+.^_`|~0-9A-Za-z-]+=([!#$%&'*+.^_`|~0-9A-Za-z-]+|"([^"\\]|\\.)*"))*\s*$)"));
    return media.match(text).hasMatch();
}

namespace {

QString webhookCharsetOf(const QString &contentType) {
    static const QRegularExpression charset(QStringLiteral(R"(;\s*charset\s*=\s*"?([^";\s]+))"), QRegularExpression::CaseInsensitiveOption);
    const auto m = charset.match(contentType);
    return m.hasMatch() ? m.captured(1).toLower() : QString();
}

QByteArray webhookEncode(const QString &body, const QString &charset) {
    if (charset == QLatin1String("us-ascii") || charset == QLatin1String("ascii")) {
        QByteArray out;
        out.reserve(body.size());
        for (const QChar ch : body) out += ch.unicode() < 0x80 ? char(ch.unicode()) : '?';
        return out;
    }
    const auto encoding = charset.isEmpty() ? std::nullopt : QStringConverter::encodingForName(charset.toLatin1().constData());
    if (encoding && *encoding != QStringConverter::System) {
        QStringEncoder encoder(*encoding);
        return encoder.encode(body);
    }
    // ISO-8859-1, writing "?" for what it cannot hold.
    QByteArray out;
    out.reserve(body.size());
    for (const QChar ch : body) out += ch.unicode() < 0x100 ? char(ch.unicode()) : '?';
    return out;
}

} // namespace

WebhookReply WebhookText::fixedReply(const WebhookReplyFields &fields) {
    WebhookReply r;
    bool ok = false;
    const int status = fields.status.trimmed().toInt(&ok);
    r.status = ok && status >= 100 && status <= 999 ? status : 200;
    const QString type = fields.contentType.trimmed();
    const QString contentType = isMediaType(type) ? type : QStringLiteral("text/plain; charset=utf-8");
    r.contentType = contentType.toLatin1();
    r.body = webhookEncode(fields.body, webhookCharsetOf(contentType));
    return r;
}

int WebhookText::portOf(const QString &text) {
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok ? port : 8088;
}

bool WebhookText::pointsAtItself(const QUrl &target, int ownPort, const QList<QHostAddress> &localAddresses) {
    const int port = target.port(target.scheme() == QLatin1String("https") ? 443 : 80);
    if (port != ownPort) return false;
    const QString host = target.host().toLower();
    if (host == QLatin1String("localhost") || host.endsWith(QLatin1String(".localhost"))) return true;
    const QHostAddress address(host);
    if (address.isNull()) return false;
    if (address.isLoopback() || address == QHostAddress::AnyIPv4 || address == QHostAddress::AnyIPv6) return true;
    return localAddresses.contains(address);
}
