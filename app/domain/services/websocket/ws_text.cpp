#include "domain/services/websocket/ws_text.h"

#include "core/utils/json.h"

namespace WsText {

namespace {

std::optional<Json> parsed(const QString &text) {
    const QByteArray utf8 = text.toUtf8();
    Json j = Json::parse(utf8.begin(), utf8.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

} // namespace

bool isJson(const QString &text) { return parsed(text).has_value(); }

QString tryFormatJson(const QString &text) {
    const auto j = parsed(text);
    if (!j) return text;
    // Invalid UTF-8 cannot come from a QString; replace keeps the dump from throwing anyway.
    const std::string out = j->dump(2, ' ', false, Json::error_handler_t::replace);
    // A number beyond a double (1e400) would be written as null: such a text stays as it came.
    const Json back = Json::parse(out, nullptr, false);
    if (back.is_discarded() || back != *j) return text;
    return QString::fromStdString(out);
}

QString binaryText(const QByteArray &bytes) {
    QString out;
    out.reserve(bytes.size() * 5 + 2);
    out += u'[';
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i) out += QLatin1String(", ");
        out += QString::number(uchar(bytes[i]));
    }
    out += u']';
    return out;
}

QString pingText(qint64 epochMs) {
    Json j = Json::object();
    j["type"] = "ping";
    j["ts"] = epochMs;
    return QString::fromStdString(j.dump());
}

QString connectedDuration(qint64 elapsedMs) {
    const qint64 s = std::max<qint64>(0, elapsedMs / 1000);
    const qint64 m = s / 60, h = s / 3600;
    if (h > 0) return QStringLiteral("%1h %2m").arg(h).arg(m - 60 * h);
    if (m < 1) return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1m %2s").arg(m).arg(s - 60 * m);
}

QStringList savedUrlsAfter(const QStringList &saved, const QString &typed) {
    const QString url = typed.trimmed();
    if (url.isEmpty() || saved.contains(url)) return saved;
    QStringList out = saved;
    out.prepend(url);
    if (out.size() > kSavedUrlLimit) out = out.mid(0, kSavedUrlLimit);
    return out;
}

} // namespace WsText
