#include "domain/models/sql_notebook.h"

#include <QDateTime>
#include <QSet>
#include <atomic>
#include <cmath>
#include <limits>

#include "core/utils/app_exception.h"
#include "domain/models/dbi_models.h"

namespace {

notebook_clock::Source &clockSource() {
    static notebook_clock::Source source;
    return source;
}

std::atomic<quint64> &cellCounter() {
    static std::atomic<quint64> counter{0};
    return counter;
}

[[noreturn]] void failNotebook(const char *what) {
    throw AppException(QStringLiteral("unreadable notebook: ") + QLatin1String(what));
}

// A number cut towards zero, kept within 64 bits.
qint64 readMillis(const Json &value) {
    if (!value.is_number()) failNotebook("updatedAt");
    if (value.is_number_unsigned())
        return qint64(std::min<quint64>(value.get<quint64>(), quint64(std::numeric_limits<qint64>::max())));
    if (value.is_number_integer()) return value.get<qint64>();
    const double d = std::trunc(value.get<double>());
    if (std::isnan(d)) failNotebook("updatedAt");
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

} // namespace

QString notebookCellTypeName(NotebookCellType type) {
    return type == NotebookCellType::markdown ? QStringLiteral("markdown") : QStringLiteral("sql");
}

QString notebookCellTypeText(NotebookCellType type) { return QStringLiteral("NotebookCellType.") + notebookCellTypeName(type); }

NotebookCellType _cellTypeByName(const Json &value) {
    return value.is_string() && value.get<std::string>() == "markdown" ? NotebookCellType::markdown : NotebookCellType::sql;
}

namespace notebook_clock {
qint64 nowMicros() {
    if (const Source &s = clockSource()) return s();
    return QDateTime::currentDateTimeUtc().toMSecsSinceEpoch() * 1000;
}
qint64 nowMillis() {
    const qint64 us = nowMicros();
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000); // rounded down
}
void set(Source source) { clockSource() = std::move(source); }
} // namespace notebook_clock

NotebookCellResult NotebookCellResult::failure(const QString &error, qint64 elapsedMs) {
    NotebookCellResult r;
    r.elapsedMs = elapsedMs;
    r.error = error;
    return r;
}

NotebookCellResult notebookResult(Rows rows, qint64 total, qint64 elapsedMs) {
    NotebookCellResult r;
    QSet<QString> seen;
    for (const Row &row : rows)
        for (const QString &column : row.columns())
            if (!seen.contains(column)) {
                seen.insert(column);
                r.columns << column;
            }
    r.rows = std::move(rows);
    r.total = total;
    r.elapsedMs = elapsedMs;
    return r;
}

QString NotebookCell::_newId() {
    const quint64 n = cellCounter().fetch_add(1);
    return QString::number(notebook_clock::nowMicros()) + QLatin1Char('_') + QString::number(n);
}

NotebookCell NotebookCell::sql() {
    NotebookCell c;
    c.id = _newId();
    c.type = NotebookCellType::sql;
    return c;
}

NotebookCell NotebookCell::markdown(const QString &source) {
    NotebookCell c;
    c.id = _newId();
    c.type = NotebookCellType::markdown;
    c.source = source;
    return c;
}

Json NotebookCell::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["type"] = notebookCellTypeName(type);
    j["source"] = source;
    return j;
}

NotebookCell NotebookCell::fromJson(const Json &j) {
    NotebookCell c;
    const Json *id = dbi::present(j, "id");
    c.id = id ? dbi::readText(j, "id", QString()) : _newId();
    c.type = _cellTypeByName(dbi::stored(j, "type"));
    c.source = dbi::readText(j, "source", QString());
    return c;
}

QString SqlNotebook::newId() { return QStringLiteral("nb_") + QString::number(notebook_clock::nowMicros()); }

SqlNotebook SqlNotebook::blank(const std::optional<QString> &connectionId, const QString &database, const QString &engine) {
    SqlNotebook nb;
    nb.id = newId();
    nb.name = QStringLiteral("New Notebook");
    nb.engine = engine;
    nb.database = database;
    nb.connectionId = connectionId;
    nb.updatedAt = notebook_clock::nowMillis();
    nb.cells << NotebookCell::markdown(QStringLiteral("# New Notebook\n\n")) << NotebookCell::sql();
    return nb;
}

Json SqlNotebook::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["name"] = name;
    j["engine"] = engine;
    j["database"] = database;
    if (connectionId) j["connectionId"] = *connectionId;
    j["updatedAt"] = updatedAt;
    Json list = Json::array();
    for (const NotebookCell &c : cells) list.push_back(c.toJson());
    j["cells"] = std::move(list);
    return j;
}

SqlNotebook SqlNotebook::fromJson(const Json &j) {
    if (!j.is_object()) failNotebook("not an object");
    SqlNotebook nb;
    nb.id = dbi::present(j, "id") ? dbi::readText(j, "id", QString()) : newId();
    nb.name = dbi::readText(j, "name", QStringLiteral("Notebook"));
    nb.engine = dbi::readText(j, "engine", QString());
    nb.database = dbi::readText(j, "database", QString());
    nb.connectionId = dbi::readOptText(j, "connectionId");
    const Json *updated = dbi::present(j, "updatedAt");
    nb.updatedAt = updated ? readMillis(*updated) : notebook_clock::nowMillis();
    if (const Json *cells = dbi::present(j, "cells")) {
        if (!cells->is_array()) failNotebook("cells");
        for (const Json &c : *cells) {
            if (!c.is_object()) failNotebook("cells");
            nb.cells << NotebookCell::fromJson(c);
        }
    }
    return nb;
}

std::optional<SqlNotebook> SqlNotebook::readElement(const Json &element) {
    if (!element.is_object()) return std::nullopt;
    return fromJson(element);
}

std::optional<QList<SqlNotebook>> SqlNotebook::readList(const QString &text) {
    QList<SqlNotebook> out;
    if (text.isEmpty()) return out;
    const std::optional<Json> doc = json::parse(text);
    if (!doc || !doc->is_array()) return std::nullopt;
    try {
        for (const Json &e : *doc)
            if (std::optional<SqlNotebook> nb = readElement(e)) out << std::move(*nb);
    } catch (const AppException &) {
        return std::nullopt;
    }
    return out;
}

QString SqlNotebook::writeList(const QList<SqlNotebook> &notebooks) {
    Json list = Json::array();
    for (const SqlNotebook &nb : notebooks) list.push_back(nb.toJson());
    return json::dump(list);
}
