#include "domain/services/api_mock_server/mock_routes.h"

#include <QRegularExpression>
#include <QUrl>

#include "core/utils/json.h"

QStringList MockRoute::segments() const { return MockRoutes::segmentsOf(path); }

bool MockRoute::_isWildcard(const QString &segment) {
    if (segment.startsWith(u':')) return true;
    return segment.size() >= 2 && segment.startsWith(u'{') && segment.endsWith(u'}');
}

bool MockRoute::matches(const QStringList &requestSegments) const {
    const QStringList own = segments();
    if (own.size() != requestSegments.size()) return false;
    for (qsizetype i = 0; i < own.size(); ++i)
        if (!_isWildcard(own[i]) && own[i] != requestSegments[i]) return false;
    return true;
}

QStringList MockRoutes::segmentsOf(const QString &path) { return path.split(u'/', Qt::SkipEmptyParts); }

QString MockRoutes::derivePath(const QString &url) {
    QString text = url.trimmed();
    if (text.isEmpty()) return QStringLiteral("/");
    const QUrl parsed(text, QUrl::TolerantMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty() && !parsed.host().isEmpty()) {
        const QString p = parsed.path();
        return p.isEmpty() ? QStringLiteral("/") : p;
    }
    static const QRegularExpression leadingVariable(QStringLiteral("^\\{\\{[^}]*\\}\\}"));
    text.remove(leadingVariable);
    text = text.section(u'?', 0, 0).section(u'#', 0, 0).trimmed();
    if (text.isEmpty()) return QStringLiteral("/");
    if (text.startsWith(u'/')) return text;
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0) return u'/' + text;
    const QString head = text.left(slash);
    if (head.contains(u'.') || head.contains(u':')) return text.mid(slash);
    return u'/' + text;
}

std::optional<qsizetype> MockRoutes::choose(const QList<MockRoute> &routes, const QString &method, const QStringList &segments) {
    for (qsizetype i = 0; i < routes.size(); ++i)
        if (routes[i].method.toUpper() == method && routes[i].matches(segments)) return i;
    for (qsizetype i = 0; i < routes.size(); ++i)
        if (routes[i].matches(segments)) return i;
    return std::nullopt;
}

QByteArray MockRoutes::contentTypeFor(const QString &body) {
    const QString t = body.trimmed();
    if (!t.isEmpty() && (t.startsWith(u'{') || t.startsWith(u'[')) && Json::accept(t.toStdString()))
        return QByteArrayLiteral("application/json; charset=utf-8");
    return QByteArrayLiteral("text/plain; charset=utf-8");
}

MockAnswer MockRoutes::answer(const QList<MockRoute> &routes, const QString &method, const QString &path) {
    MockAnswer a;
    if (method == QLatin1String("OPTIONS")) {
        a.status = 204;
        a.matched = true;
        return a;
    }
    const auto chosen = choose(routes, method, segmentsOf(path));
    if (!chosen) {
        Json j;
        j["mock"] = true;
        j["matched"] = false;
        j["endpoint"] = path.toStdString();
        j["message"] = (QStringLiteral("No mock route for ") + method + u' ' + path).toStdString();
        a.status = 404;
        a.contentType = QByteArrayLiteral("application/json; charset=utf-8");
        a.body = QByteArray::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
        return a;
    }
    const MockRoute &r = routes[*chosen];
    QString body = r.body;
    if (!r.hasExample || body.trimmed().isEmpty()) {
        Json j;
        j["mock"] = true;
        j["endpoint"] = path.toStdString();
        body = QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    a.status = r.status;
    a.contentType = contentTypeFor(body);
    a.body = body.toUtf8();
    a.matched = true;
    return a;
}
