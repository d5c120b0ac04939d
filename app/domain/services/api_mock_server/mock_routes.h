#pragma once
// The mock server's plain parts: a collection request's path pattern, the routes, which route
// answers a request, and the answer itself. No network here, so the fuzz target can reach
// every choice the server makes from a request path.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct MockRoute {
    QString method; // upper case
    QString path;   // begins with "/"; ":x" and "{x}" segments are parameters
    int status = 200;
    QString body;
    bool hasExample = false;
    QString name;

    QStringList segments() const;
    bool matches(const QStringList &requestSegments) const;
    static bool _isWildcard(const QString &segment);
};

// One answer of the server, before it is written.
struct MockAnswer {
    int status = 200;
    QByteArray contentType; // empty for a preflight
    QByteArray body;
    bool matched = false;
};

namespace MockRoutes {
// The path pattern of a saved request's URL ({{baseUrl}}/users/{id}?page=2 → /users/{id}).
QString derivePath(const QString &url);
QStringList segmentsOf(const QString &path);
// The first route of the method that matches, else the first that matches whatever its method.
std::optional<qsizetype> choose(const QList<MockRoute> &routes, const QString &method, const QStringList &segments);
QByteArray contentTypeFor(const QString &body);
// The whole answer to `method` (upper case) at `path` (as received, no query).
MockAnswer answer(const QList<MockRoute> &routes, const QString &method, const QString &path);
} // namespace MockRoutes
