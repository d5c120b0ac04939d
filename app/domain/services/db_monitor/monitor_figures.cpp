#include "domain/services/db_monitor/monitor_figures.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace MonitorFigures {

namespace {

QString monitorOneDecimal(double value) { return QString::number(value, 'f', 1); }

QString monitorText(const QVariant &value) {
    if (value.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

} // namespace

QString formatBytes(qint64 bytes) {
    if (bytes >= 1073741824) return monitorOneDecimal(double(bytes) / 1073741824.0) + QStringLiteral(" GB");
    if (bytes >= 1048576) return monitorOneDecimal(double(bytes) / 1048576.0) + QStringLiteral(" MB");
    if (bytes >= 1024) return monitorOneDecimal(double(bytes) / 1024.0) + QStringLiteral(" KB");
    return QString::number(bytes) + QStringLiteral(" B");
}

QString formatNumber(qint64 count) {
    if (count >= 1000000000) return monitorOneDecimal(double(count) / 1e9) + QStringLiteral("B");
    if (count >= 1000000) return monitorOneDecimal(double(count) / 1e6) + QStringLiteral("M");
    if (count >= 1000) return monitorOneDecimal(double(count) / 1e3) + QStringLiteral("K");
    return QString::number(count);
}

QString formatDuration(qint64 seconds) {
    const qint64 days = seconds / 86400;
    const qint64 hours = (seconds % 86400) / 3600;
    const qint64 minutes = (seconds % 3600) / 60;
    if (days >= 1) return QStringLiteral("%1d %2h %3m").arg(days).arg(hours).arg(minutes);
    if (hours >= 1) return QStringLiteral("%1h %2m").arg(hours).arg(minutes);
    return QStringLiteral("%1m").arg(minutes);
}

qint64 integerOf(const QVariant &value) {
    if (value.isNull()) return 0;
    bool ok = false;
    const qint64 n = monitorText(value).toLongLong(&ok, 10);
    return ok ? n : 0;
}

QString figureValue(const MonitorSql::Figure &figure, const Rows &rows) {
    const QVariant value = rows.isEmpty() ? QVariant() : rows.first().value(figure.column);
    switch (figure.kind) {
    case MonitorSql::ValueKind::duration:
        return formatDuration(integerOf(value));
    case MonitorSql::ValueKind::count:
        return formatNumber(integerOf(value));
    case MonitorSql::ValueKind::bytes:
        return formatBytes(integerOf(value));
    case MonitorSql::ValueKind::firstTwoWords:
        if (value.isNull()) return QStringLiteral("-");
        return monitorText(value).split(QLatin1Char(' ')).mid(0, 2).join(QLatin1Char(' '));
    case MonitorSql::ValueKind::text:
        break;
    }
    if (value.isNull()) return QStringLiteral("-");
    return monitorText(value);
}

Entries statusEntries(const Rows &rows) {
    Entries entries;
    entries.reserve(rows.size());
    for (const Row &row : rows) {
        const QVariant name = row.value(QStringLiteral("Variable_name"));
        const QString key = name.isNull() ? QString() : monitorText(name);
        if (key.isEmpty()) continue;
        const QVariant value = row.value(QStringLiteral("Value"));
        entries.append({key, value.isNull() ? QString() : monitorText(value)});
    }
    return entries;
}

std::optional<double> sizeTextBytes(const QString &text) {
    static const QRegularExpression re(QStringLiteral("^\\s*(-?\\d+(?:\\.\\d+)?)\\s*(bytes|kB|MB|GB|TB|PB)\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    static const QHash<QString, double> units{{QStringLiteral("bytes"), 1.0},
                                              {QStringLiteral("kB"), 1024.0},
                                              {QStringLiteral("MB"), 1048576.0},
                                              {QStringLiteral("GB"), 1073741824.0},
                                              {QStringLiteral("TB"), 1099511627776.0},
                                              {QStringLiteral("PB"), 1125899906842624.0}};
    return m.captured(1).toDouble() * units.value(m.captured(2));
}

std::optional<double> tableBytes(const Row &row, MonitorSql::Family family) {
    const QVariant value = row.value(QStringLiteral("total_mb"));
    if (value.isNull()) return std::nullopt;
    const QString text = monitorText(value);
    if (family == MonitorSql::Family::postgreSql) return sizeTextBytes(text);
    bool ok = false;
    const double mb = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(mb)) return std::nullopt;
    return mb * 1048576.0;
}

double barFraction(const Rows &tables, int index, MonitorSql::Family family) {
    if (index < 0 || index >= tables.size()) return 0.0;
    // A first row without a readable size counts as one megabyte.
    const double first = tableBytes(tables.first(), family).value_or(1048576.0);
    if (first <= 0.0) return 0.0;
    const double own = tableBytes(tables[index], family).value_or(0.0);
    const double fraction = own / first;
    if (!std::isfinite(fraction)) return 0.0;
    return std::clamp(fraction, 0.0, 1.0);
}

QString tableSizeText(const Row &row, MonitorSql::Family family) {
    const QVariant value = row.value(QStringLiteral("total_mb"));
    const QString text = value.isNull() ? QStringLiteral("0") : monitorText(value);
    if (family == MonitorSql::Family::postgreSql && !value.isNull()) return text;
    return text + QStringLiteral(" MB");
}

QPair<QString, QString> tableTarget(const QString &name, const QString &database, MonitorSql::Family family) {
    if (family != MonitorSql::Family::postgreSql) return {database, name};
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0) return {database, name};
    return {name.left(dot), name.mid(dot + 1)};
}

const QSet<QString> &highlightedVariables() {
    static const QSet<QString> names{
        QStringLiteral("Threads_connected"),    QStringLiteral("Threads_running"),      QStringLiteral("Connections"),
        QStringLiteral("Aborted_connects"),     QStringLiteral("Questions"),            QStringLiteral("Slow_queries"),
        QStringLiteral("Innodb_rows_read"),     QStringLiteral("Innodb_rows_inserted"), QStringLiteral("Innodb_rows_updated"),
        QStringLiteral("Innodb_rows_deleted"),  QStringLiteral("Bytes_received"),       QStringLiteral("Bytes_sent"),
        QStringLiteral("Uptime"),               QStringLiteral("Open_tables"),          QStringLiteral("Table_locks_waited"),
    };
    return names;
}

QList<VariableRow> variableRows(const Entries &status, int limit) {
    QList<VariableRow> first, rest;
    const auto &marked = highlightedVariables();
    for (const auto &[name, value] : status) {
        if (marked.contains(name)) first.append({name, value, true});
        else rest.append({name, value, false});
    }
    first += rest;
    if (first.size() > limit) first.resize(limit);
    return first;
}

} // namespace MonitorFigures
