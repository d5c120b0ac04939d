// The comparison of rows already read and the two script builders: pure functions of their
// arguments, so the fuzz build links them without any session.
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/l10n/app_strings.h"
#include "domain/services/db/compare/database_diff_service.h"

namespace {

QString textOf(const Row &row, const QString &key) { return row.contains(key) ? row.text(key) : QString(); }
QString attr(const Row &row, const QString &key) {
    return (row.contains(key) ? row.text(key) : textOf(row, key.toLower())).trimmed().toLower();
}
QString textOrDefault(const Row &row, const QString &key, const QString &fallback) {
    return row.contains(key) && !row.isNull(key) ? row.text(key) : fallback;
}
bool isPg(SqlDialect form) { return form == SqlDialect::postgreSql; }
bool isSqlite(SqlDialect form) { return form == SqlDialect::sqlite; }
bool readsNo(const Row &row) { return textOrDefault(row, QStringLiteral("Null"), QStringLiteral("YES")).toUpper() == "NO"; }

QStringList sortedUnion(const QStringList &a, const QStringList &b, bool dropEmpty) {
    QSet<QString> all(a.begin(), a.end());
    all.unite(QSet<QString>(b.begin(), b.end()));
    if (dropEmpty) all.remove(QString());
    QStringList out(all.begin(), all.end());
    std::sort(out.begin(), out.end()); // code units: "Users" before "users", "10" before "9"
    return out;
}

// Names in the order of the rows, and the rows by name (a later row of a name wins).
struct Keyed {
    QStringList order;
    QHash<QString, Row> byName;
};
template <typename F> Keyed keyed(const Rows &rows, F nameOf) {
    Keyed k;
    for (const Row &r : rows) {
        const QString name = nameOf(r);
        if (!k.byName.contains(name)) k.order << name;
        k.byName.insert(name, r);
    }
    return k;
}

template <typename D, typename F> QList<D> compareByName(const Keyed &src, const Keyed &tgt, bool dropEmpty, F changesOf) {
    QList<D> out;
    for (const QString &name : sortedUnion(src.order, tgt.order, dropEmpty)) {
        D d;
        d.name = name;
        const bool inS = src.byName.contains(name), inT = tgt.byName.contains(name);
        if (inS) d.source = src.byName.value(name);
        if (inT) d.target = tgt.byName.value(name);
        if (!inS) {
            d.status = DiffStatus::onlyInTarget;
        } else if (!inT) {
            d.status = DiffStatus::onlyInSource;
        } else {
            d.changes = changesOf(name, *d.source, *d.target);
            d.status = d.changes.isEmpty() ? DiffStatus::same : DiffStatus::different;
        }
        out << d;
    }
    return out;
}

QString fkNorm(const Row &row, const QString &key) {
    QString t = textOf(row, key);
    t.remove(QLatin1Char('`')).remove(QLatin1Char('"')).remove(QLatin1Char(' '));
    return t.toLower();
}

// "schema.table" splits at its first dot; a bare name takes the given schema.
std::pair<QString, QString> pgParts(const QString &database, const QString &table) {
    const qsizetype dot = table.indexOf(QLatin1Char('.'));
    if (dot > 0) return {table.left(dot), table.mid(dot + 1)};
    return {database, table};
}

QString splitQuoted(SqlDialect form, const QString &list) {
    QStringList out;
    for (const QString &piece : list.split(QLatin1Char(',')))
        out << DatabaseDiffService::quoteName(form, piece.trimmed());
    return out.join(QStringLiteral(", "));
}

// Qualified like the table itself: a script runs on a connection with no current database.
QString refTable(SqlDialect form, const QString &database, const QString &table) {
    return DatabaseDiffService::_tblRef(form, database, table);
}

QString fkTail(SqlDialect form, const QString &database, const Row &fk) {
    QString s = QStringLiteral(" FOREIGN KEY (") + splitQuoted(form, textOf(fk, "column_name")) + ") REFERENCES " +
                refTable(form, database, textOf(fk, "ref_table")) + " (" + splitQuoted(form, textOf(fk, "ref_column")) + ")";
    if (const QString d = textOf(fk, "on_delete"); !d.isEmpty()) s += " ON DELETE " + d;
    if (const QString u = textOf(fk, "on_update"); !u.isEmpty()) s += " ON UPDATE " + u;
    return s;
}

QString colDef(SqlDialect form, const Row &row, bool newColumn) {
    if (isPg(form)) return DatabaseDiffService::_pgColDef(row, newColumn);
    QString def = DatabaseDiffService::_mysqlColDef(row);
    if (isSqlite(form)) {
        // SQLite keeps defaults as expressions and has no AUTO_INCREMENT keyword.
        def = textOrDefault(row, "Type", "varchar(255)") + (readsNo(row) ? " NOT NULL" : " NULL");
        if (const QString d = textOf(row, "Default"); !d.isEmpty()) def += " DEFAULT " + d;
    }
    return def;
}

QString pkLine(SqlDialect form, const Rows &columns) {
    QStringList pk;
    for (const Row &c : columns)
        if (textOf(c, "Key").toUpper() == "PRI") pk << DatabaseDiffService::quoteName(form, DatabaseDiffService::_colName(c));
    return pk.isEmpty() ? QString() : QStringLiteral("  PRIMARY KEY (") + pk.join(", ") + ")";
}

QString manualNote(const QString &key, const QString &name, const QString &table) {
    return QStringLiteral("-- [MANUAL] ") + AppStrings::of(key).arg(name, table) + " (SQLite)\n";
}

QString oneLine(QString text) { return text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n")); }

} // namespace

QString diffStatusText(DiffStatus status) {
    switch (status) {
    case DiffStatus::same: return QStringLiteral("DiffStatus.same");
    case DiffStatus::onlyInSource: return QStringLiteral("DiffStatus.onlyInSource");
    case DiffStatus::onlyInTarget: return QStringLiteral("DiffStatus.onlyInTarget");
    case DiffStatus::different: return QStringLiteral("DiffStatus.different");
    }
    return {};
}

bool TableSchemaDiff::hasIndexChanges() const {
    return std::any_of(indexes.begin(), indexes.end(), [](const IndexDiff &d) { return d.status != DiffStatus::same; });
}
bool TableSchemaDiff::hasFkChanges() const {
    return std::any_of(foreignKeys.begin(), foreignKeys.end(), [](const ForeignKeyDiff &d) { return d.status != DiffStatus::same; });
}

QString DatabaseDiffService::_colName(const Row &row) {
    if (row.contains("Field")) return row.text("Field");
    return textOf(row, "column_name");
}

bool DatabaseDiffService::_isAutoInc(const Row &row) {
    if (textOf(row, "Extra").toLower().contains("auto_increment")) return true;
    const QString def = row.contains("Default") ? row.text("Default") : textOf(row, "column_default");
    return def.toLower().contains("nextval");
}

bool DatabaseDiffService::_idxUnique(const Row &row) { return textOrDefault(row, "Non_unique", "1") == "0"; }

QString DatabaseDiffService::_normIndexCols(const QString &fields) {
    static const QRegularExpression direction(QStringLiteral("\\b(ASC|DESC)\\b"), QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (QString piece : fields.split(QLatin1Char(','))) {
        piece.remove(QLatin1Char('`')).remove(QLatin1Char('"')).remove(direction);
        piece = piece.trimmed().toLower();
        if (!piece.isEmpty()) out << piece;
    }
    return out.join(QLatin1Char(','));
}

QString DatabaseDiffService::_composePgType(const Row &r) {
    QString base = textOf(r, "data_type");
    if (base.isEmpty()) base = textOf(r, "udt_name");
    if (base.isEmpty()) base = QStringLiteral("text");
    const QString len = r.isNull("character_maximum_length") ? QString() : textOf(r, "character_maximum_length");
    if (!len.isEmpty()) return base + "(" + len + ")";
    const QString prec = r.isNull("numeric_precision") ? QString() : textOf(r, "numeric_precision");
    const QString scale = r.isNull("numeric_scale") ? QString() : textOf(r, "numeric_scale");
    if (!prec.isEmpty() && !scale.isEmpty() && scale.toInt() > 0) return base + "(" + prec + "," + scale + ")";
    return base;
}

QString DatabaseDiffService::pgTypeQuery(const QString &schema, const QString &table) {
    const auto [s, t] = pgParts(schema, table);
    auto lit = [](QString v) { return QLatin1Char('\'') + v.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    return QStringLiteral("SELECT column_name, data_type, character_maximum_length, numeric_precision, numeric_scale, "
                          "udt_name FROM information_schema.columns WHERE table_name = ") +
           lit(t) + " AND table_schema = " + lit(s) + " ORDER BY ordinal_position";
}

QList<ColumnDiff> DatabaseDiffService::_compareColumns(const Rows &source, const Rows &target) {
    const Keyed s = keyed(source, _colName), t = keyed(target, _colName);
    QStringList sharedS, sharedT;
    for (const QString &n : s.order)
        if (t.byName.contains(n)) sharedS << n;
    for (const QString &n : t.order)
        if (s.byName.contains(n)) sharedT << n;
    return compareByName<ColumnDiff>(s, t, false, [&](const QString &name, const Row &a, const Row &b) {
        QStringList changes;
        for (const char *key : {"Type", "Null", "Key", "Default"})
            if (attr(a, key) != attr(b, key)) changes << QString::fromLatin1(key);
        if (_isAutoInc(a) != _isAutoInc(b)) changes << QStringLiteral("AutoIncrement");
        for (const char *key : {"Charset", "CHARACTER_SET_NAME", "Collation", "COLLATION_NAME"}) {
            if (!a.contains(key) && !b.contains(key)) continue;
            if (textOf(a, key).trimmed().toLower() != textOf(b, key).trimmed().toLower()) {
                changes << QStringLiteral("Collation");
                break;
            }
        }
        if (sharedS.indexOf(name) != sharedT.indexOf(name)) changes << QStringLiteral("Order");
        return changes;
    });
}

QList<IndexDiff> DatabaseDiffService::_compareIndexes(const Rows &source, const Rows &target) {
    auto name = [](const Row &r) { return textOf(r, "Key_name"); };
    return compareByName<IndexDiff>(keyed(source, name), keyed(target, name), true, [](const QString &, const Row &a, const Row &b) {
        QStringList changes;
        if (_normIndexCols(textOf(a, "Fields")) != _normIndexCols(textOf(b, "Fields"))) changes << QStringLiteral("columns");
        if (_idxUnique(a) != _idxUnique(b)) changes << QStringLiteral("unique");
        return changes;
    });
}

Rows DatabaseDiffService::mergeForeignKeyRows(const Rows &rows) {
    QStringList order;
    QHash<QString, Row> merged;
    for (const Row &r : rows) {
        const QString name = textOf(r, "fk_name");
        auto it = merged.find(name);
        if (it == merged.end() || name.isEmpty()) {
            if (!merged.contains(name)) order << name;
            merged.insert(name, r);
            continue;
        }
        for (const char *key : {"column_name", "ref_column"})
            it->set(QString::fromLatin1(key), it->text(key) + ", " + textOf(r, key));
    }
    Rows out;
    for (const QString &n : order) out << merged.value(n);
    return out;
}

QList<ForeignKeyDiff> DatabaseDiffService::_compareForeignKeys(const Rows &source, const Rows &target) {
    auto name = [](const Row &r) { return textOf(r, "fk_name"); };
    return compareByName<ForeignKeyDiff>(keyed(mergeForeignKeyRows(source), name), keyed(mergeForeignKeyRows(target), name), true,
                                         [](const QString &, const Row &a, const Row &b) {
                                             QStringList changes;
                                             const std::pair<const char *, const char *> keys[] = {
                                                 {"column_name", "columns"}, {"ref_table", "ref_table"}, {"ref_column", "ref_column"},
                                                 {"on_delete", "on_delete"}, {"on_update", "on_update"}};
                                             for (const auto &[key, entry] : keys)
                                                 if (fkNorm(a, key) != fkNorm(b, key)) changes << QString::fromLatin1(entry);
                                             return changes;
                                         });
}

SchemaDiffResult DatabaseDiffService::assemble(QList<TableSchemaDiff> tables, SqlDialect targetDialect) {
    SchemaDiffResult r;
    r.targetDialect = targetDialect;
    for (const TableSchemaDiff &t : tables) {
        switch (t.status) {
        case DiffStatus::same: ++r.sameCount; break;
        case DiffStatus::onlyInSource: ++r.onlyInSourceCount; break;
        case DiffStatus::onlyInTarget: ++r.onlyInTargetCount; break;
        case DiffStatus::different: ++r.differentCount; break;
        }
    }
    r.totalTables = int(tables.size());
    r.tables = std::move(tables);
    return r;
}

QStringList DatabaseDiffService::_findChangedColumns(const Row &source, const Row &target) {
    QStringList names = source.columns();
    for (const QString &n : target.columns())
        if (!source.contains(n)) names << n;
    QStringList changed;
    auto text = [](const Row &r, const QString &n) { return r.contains(n) && !r.isNull(n) ? r.text(n) : QString(); };
    for (const QString &n : names)
        if (text(source, n) != text(target, n)) changed << n;
    return changed;
}

TableDataDiffResult DatabaseDiffService::pairRows(const Rows &source, const Rows &target, const QString &pkColumn, int limit) {
    TableDataDiffResult r;
    r.limit = limit;
    r.sourceRowCount = int(source.size());
    r.targetRowCount = int(target.size());
    r.truncated = source.size() >= limit || target.size() >= limit;
    auto keyOf = [&pkColumn](const Row &row) {
        return row.contains(pkColumn) && !row.isNull(pkColumn) ? row.text(pkColumn) : QString(nullKey);
    };
    const Keyed s = keyed(source, keyOf), t = keyed(target, keyOf);
    for (const QString &key : sortedUnion(s.order, t.order, false)) {
        RowDiff d;
        d.pk = key;
        const bool inS = s.byName.contains(key), inT = t.byName.contains(key);
        if (inS) d.source = s.byName.value(key);
        if (inT) d.target = t.byName.value(key);
        const Row &any = inS ? *d.source : *d.target;
        d.keyIsNull = !any.contains(pkColumn) || any.isNull(pkColumn);
        if (!inS) {
            d.status = DiffStatus::onlyInTarget;
            ++r.onlyInTargetCount;
        } else if (!inT) {
            d.status = DiffStatus::onlyInSource;
            ++r.onlyInSourceCount;
        } else {
            d.changedColumns = _findChangedColumns(*d.source, *d.target);
            d.status = d.changedColumns.isEmpty() ? DiffStatus::same : DiffStatus::different;
            ++(d.changedColumns.isEmpty() ? r.sameCount : r.differentCount);
        }
        r.rows << d;
    }
    return r;
}

QString DatabaseDiffService::quoteName(SqlDialect form, const QString &name) {
    const QChar q = isPg(form) ? QLatin1Char('"') : QLatin1Char('`');
    QString inner = name;
    inner.replace(q, QString(2, q));
    return q + inner + q;
}

QString DatabaseDiffService::_tblRef(SqlDialect form, const QString &database, const QString &table) {
    if (isSqlite(form)) return quoteName(form, table);
    if (isPg(form)) {
        const auto [schema, name] = pgParts(database, table);
        return schema.isEmpty() ? quoteName(form, name) : quoteName(form, schema) + "." + quoteName(form, name);
    }
    return quoteName(form, database) + "." + quoteName(form, table);
}

QString DatabaseDiffService::_mysqlDefaultClause(const Row &column) {
    const QString d = textOf(column, "Default");
    if (d.isEmpty()) return {};
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?\\z"));
    const QString u = d.toUpper();
    if (u == "NULL" || u.startsWith("CURRENT_TIMESTAMP") || u == "CURRENT_DATE" || u == "CURRENT_TIME" || u.endsWith("()") ||
        number.match(d).hasMatch())
        return " DEFAULT " + d;
    QString q = d;
    q.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("''"));
    return " DEFAULT '" + q + "'";
}

QString DatabaseDiffService::_mysqlColDef(const Row &column) {
    return textOrDefault(column, "Type", "varchar(255)") + (readsNo(column) ? " NOT NULL" : " NULL") + _mysqlDefaultClause(column) +
           (_isAutoInc(column) ? " AUTO_INCREMENT" : "");
}

QString DatabaseDiffService::_pgColDef(const Row &column, bool newColumn) {
    QString type = textOf(column, "Type");
    if (type.isEmpty()) type = textOf(column, "data_type");
    if (type.isEmpty()) type = QStringLiteral("text");
    const QString def = textOf(column, "Default");
    // A new column with a sequence default gets a sequence of its own on the target.
    static const QHash<QString, QString> serials{{"integer", "serial"}, {"int", "serial"},      {"int4", "serial"},
                                                 {"bigint", "bigserial"}, {"int8", "bigserial"}, {"smallint", "smallserial"},
                                                 {"int2", "smallserial"}};
    const bool serial = newColumn && def.toLower().contains("nextval(") && serials.contains(type.trimmed().toLower());
    QString out = serial ? serials.value(type.trimmed().toLower()) : type;
    if (readsNo(column)) out += " NOT NULL";
    if (!def.isEmpty() && !serial) out += " DEFAULT " + def;
    return out;
}

QString DatabaseDiffService::_createIndexStmt(SqlDialect form, const QString &database, const QString &table, const Row &index) {
    QString fields = textOf(index, "Fields");
    if (isPg(form)) {
        QStringList pieces;
        for (const QString &p : fields.split(QLatin1Char(',')))
            if (!p.trimmed().isEmpty()) pieces << p.trimmed();
        fields = pieces.join(", ");
    }
    return QStringLiteral("CREATE ") + (_idxUnique(index) ? "UNIQUE " : "") + "INDEX " + quoteName(form, textOf(index, "Key_name")) +
           " ON " + _tblRef(form, database, table) + " (" + fields + ");";
}

QString DatabaseDiffService::_addFkStmt(SqlDialect form, const QString &database, const QString &table, const Row &fk) {
    return "ALTER TABLE " + _tblRef(form, database, table) + " ADD CONSTRAINT " + quoteName(form, textOf(fk, "fk_name")) +
           fkTail(form, database, fk) + ";";
}

QString DatabaseDiffService::_buildPgCreate(const TableSchemaDiff &table, const QString &database) {
    QStringList lines;
    for (const Row &c : table.sourceColumns)
        lines << "  " + quoteName(SqlDialect::postgreSql, _colName(c)) + " " + _pgColDef(c, true);
    if (const QString pk = pkLine(SqlDialect::postgreSql, table.sourceColumns); !pk.isEmpty()) lines << pk;
    return "CREATE TABLE IF NOT EXISTS " + _tblRef(SqlDialect::postgreSql, database, table.tableName) + " (\n" + lines.join(",\n") +
           "\n);";
}

QString DatabaseDiffService::_transformMysqlCreate(const QString &createSql, const QString &targetDb, const QString &table) {
    QStringList kept;
    for (const QString &line : createSql.split(QLatin1Char('\n'))) {
        const QString u = line.trimmed().toUpper();
        if (u.startsWith("CONSTRAINT") && u.contains("FOREIGN KEY")) continue;
        kept << line;
    }
    QString s = kept.join(QLatin1Char('\n'));
    static const QRegularExpression beforeEngine(QStringLiteral(",(\\s*\\n\\s*\\)\\s*ENGINE)"));
    static const QRegularExpression atEnd(QStringLiteral(",(\\s*\\n\\s*\\)\\s*;?\\s*)$"));
    s.replace(beforeEngine, QStringLiteral("\\1"));
    s.replace(atEnd, QStringLiteral("\\1"));
    const QString replacement = "CREATE TABLE IF NOT EXISTS " + _tblRef(SqlDialect::mySql, targetDb, table);
    const QString quotedTable = QRegularExpression::escape(quoteName(SqlDialect::mySql, table));
    for (const QString &pattern : {QStringLiteral("CREATE TABLE\\s+") + quotedTable,
                                   QStringLiteral("CREATE TABLE\\s+`(?:[^`]|``)*`\\.") + quotedTable}) {
        const QRegularExpressionMatch m = QRegularExpression(pattern).match(s);
        if (m.hasMatch()) s.replace(m.capturedStart(), m.capturedLength(), replacement);
    }
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    if (!s.endsWith(QLatin1Char(';'))) s += QLatin1Char(';');
    return s;
}

QString DatabaseDiffService::_commentOut(const QString &text) {
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &l : lines) l.prepend(QStringLiteral("-- "));
    return lines.join(QLatin1Char('\n'));
}

QString DatabaseDiffService::_escVal(const QVariant &value, SqlDialect form) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return isPg(form) ? (value.toBool() ? "true" : "false") : (value.toBool() ? "1" : "0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toString();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        QString t = QString::number(d, 'g', 17);
        if (std::isfinite(d) && !t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) t += ".0";
        return std::isfinite(d) ? t : QStringLiteral("NULL");
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const bool utc = dt.timeSpec() == Qt::UTC;
        return "'" + dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (utc ? "Z" : "") + "'";
    }
    case QMetaType::QByteArray:
    case QMetaType::QVariantList: {
        QByteArray bytes;
        if (value.typeId() == QMetaType::QByteArray) {
            bytes = value.toByteArray();
        } else {
            for (const QVariant &v : value.toList()) bytes.append(char(((v.toLongLong() % 256) + 256) % 256));
        }
        const QString hex = QString::fromLatin1(bytes.toHex());
        if (isPg(form)) return "'\\x" + hex + "'";
        if (isSqlite(form) || hex.isEmpty()) return "X'" + hex + "'";
        return "0x" + hex;
    }
    default: break;
    }
    QString t = value.toString();
    if (form == SqlDialect::mySql || form == SqlDialect::generic) t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return "'" + t + "'";
}

QString DatabaseDiffService::headerTime(const Clock &clock) {
    using namespace std::chrono;
    const system_clock::time_point now = clock ? clock() : system_clock::now();
    const qint64 us = duration_cast<microseconds>(now.time_since_epoch()).count();
    const qint64 ms = us >= 0 ? us / 1000 : (us - 999) / 1000;
    const int micros = int(us - ms * 1000);
    QString out = QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0) out += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return out;
}

QString DatabaseDiffService::generateAlterScript(const SchemaDiffResult &result, const QString &engine, const QString &targetDb,
                                                 const Clock &clock) {
    const SqlDialect form = result.targetDialect;
    QString tables, columns, indexes, fks;
    for (const TableSchemaDiff &t : result.tables) {
        const QString ref = _tblRef(form, targetDb, t.tableName);
        if (t.status == DiffStatus::onlyInSource) {
            tables += "-- ── CREATE TABLE " + t.tableName + " (source-only) ──\n";
            const bool serverText = form == SqlDialect::mySql && !t.createSql.isEmpty();
            if (serverText) {
                tables += _transformMysqlCreate(t.createSql, targetDb, t.tableName) + "\n";
            } else if (isPg(form)) {
                tables += _buildPgCreate(t, targetDb) + "\n";
            } else {
                QStringList lines;
                for (const Row &c : t.sourceColumns) lines << "  " + quoteName(form, _colName(c)) + " " + colDef(form, c, true);
                if (const QString pk = pkLine(form, t.sourceColumns); !pk.isEmpty()) lines << pk;
                // SQLite cannot add a foreign key later: it goes into the table itself.
                if (isSqlite(form))
                    for (const Row &fk : mergeForeignKeyRows(t.sourceForeignKeys))
                        if (!textOf(fk, "fk_name").isEmpty()) lines << "  " + fkTail(form, targetDb, fk).mid(1);
                tables += "CREATE TABLE IF NOT EXISTS " + ref + " (\n" + lines.join(",\n") + "\n);\n";
            }
            tables += "\n";
            if (!serverText)
                for (const Row &ix : t.sourceIndexes) {
                    const QString name = textOf(ix, "Key_name");
                    if (!name.isEmpty() && name.toUpper() != "PRIMARY") indexes += _createIndexStmt(form, targetDb, t.tableName, ix) + "\n";
                }
            if (!isSqlite(form))
                for (const Row &fk : mergeForeignKeyRows(t.sourceForeignKeys))
                    if (!textOf(fk, "fk_name").isEmpty()) fks += _addFkStmt(form, targetDb, t.tableName, fk) + "\n";
            continue;
        }
        if (t.status == DiffStatus::onlyInTarget) {
            tables += "-- ── Table " + t.tableName + " exists only in Target [DESTRUCTIVE] ──\n" +
                      _commentOut("DROP TABLE " + ref + ";") + "\n\n";
            continue;
        }
        if (t.status != DiffStatus::different) continue;

        bool heading = false;
        for (const ColumnDiff &c : t.columns) {
            if (c.status == DiffStatus::same) continue;
            if (!std::exchange(heading, true)) columns += "-- ── Columns: " + t.tableName + " ──\n";
            const QString col = quoteName(form, c.name);
            const Row row = c.source.value_or(Row());
            const QString alter = "ALTER TABLE " + ref + " ALTER COLUMN " + col;
            if (c.status == DiffStatus::onlyInSource) {
                columns += "ALTER TABLE " + ref + " ADD COLUMN " + col + " " + colDef(form, row, true) + ";\n";
            } else if (c.status == DiffStatus::onlyInTarget) {
                columns += "-- [DESTRUCTIVE] column exists only in Target\n" + _commentOut("ALTER TABLE " + ref + " DROP COLUMN " + col + ";") + "\n";
            } else if (isSqlite(form)) {
                columns += manualNote(QStringLiteral("schemadiff_manual_modify_column"), c.name, t.tableName);
            } else if (!isPg(form)) {
                columns += "ALTER TABLE " + ref + " MODIFY COLUMN " + col + " " + _mysqlColDef(row) + ";\n";
            } else {
                if (c.changes.contains("Type")) {
                    QString type = textOf(row, "Type");
                    if (type.isEmpty()) type = textOf(row, "data_type");
                    columns += alter + " TYPE " + (type.isEmpty() ? QStringLiteral("text") : type) + ";\n";
                }
                if (c.changes.contains("Null")) columns += alter + " " + (readsNo(row) ? "SET" : "DROP") + " NOT NULL;\n";
                if (c.changes.contains("Default")) {
                    const QString d = textOf(row, "Default");
                    columns += alter + (d.isEmpty() ? QStringLiteral(" DROP DEFAULT;\n") : " SET DEFAULT " + d + ";\n");
                }
            }
        }

        heading = false;
        for (const IndexDiff &ix : t.indexes) {
            if (ix.status == DiffStatus::same) continue;
            if (!std::exchange(heading, true)) indexes += "-- ── Indexes: " + t.tableName + " ──\n";
            if (ix.name.toUpper() == "PRIMARY") {
                indexes += "-- [MANUAL] PRIMARY KEY differs on " + t.tableName + " — review manually\n";
                continue;
            }
            const QString idx = quoteName(form, ix.name);
            // PostgreSQL index names live in the table's schema; SQLite's in the file.
            const QString schema = pgParts(targetDb, t.tableName).first;
            const QString drop = isPg(form) ? "DROP INDEX " + (schema.isEmpty() ? idx : quoteName(form, schema) + "." + idx) + ";"
                                 : isSqlite(form) ? "DROP INDEX " + idx + ";"
                                                  : "DROP INDEX " + idx + " ON " + ref + ";";
            if (ix.status == DiffStatus::onlyInSource) {
                indexes += _createIndexStmt(form, targetDb, t.tableName, *ix.source) + "\n";
            } else if (ix.status == DiffStatus::onlyInTarget) {
                indexes += "-- [DESTRUCTIVE] index exists only in Target\n" + _commentOut(drop) + "\n";
            } else {
                indexes += "-- [DESTRUCTIVE] recreate index (drop old, then create):\n" + _commentOut(drop) + "\n" +
                           _createIndexStmt(form, targetDb, t.tableName, *ix.source) + "\n";
            }
        }

        heading = false;
        for (const ForeignKeyDiff &fk : t.foreignKeys) {
            if (fk.status == DiffStatus::same) continue;
            if (!std::exchange(heading, true)) fks += "-- ── Foreign Keys: " + t.tableName + " ──\n";
            if (isSqlite(form)) {
                fks += manualNote(QStringLiteral("schemadiff_manual_foreign_key"), fk.name, t.tableName);
                continue;
            }
            const QString drop = "ALTER TABLE " + ref + (isPg(form) ? " DROP CONSTRAINT " : " DROP FOREIGN KEY ") + quoteName(form, fk.name) + ";";
            if (fk.status == DiffStatus::onlyInSource) {
                fks += _addFkStmt(form, targetDb, t.tableName, *fk.source) + "\n";
            } else if (fk.status == DiffStatus::onlyInTarget) {
                fks += "-- [DESTRUCTIVE] foreign key exists only in Target\n" + _commentOut(drop) + "\n";
            } else {
                fks += "-- [DESTRUCTIVE] recreate FK (drop old, then add):\n" + _commentOut(drop) + "\n" +
                       _addFkStmt(form, targetDb, t.tableName, *fk.source) + "\n";
            }
        }
    }

    QString out = "-- Auto-generated schema sync script\n-- Engine: " + engine + " | Target DB: " + targetDb +
                  "\n-- Generated at: " + headerTime(clock) +
                  "\n-- Apply order: tables → columns → indexes → foreign keys\n"
                  "-- NOTE: destructive DROP statements are commented out (skipped on Apply)\n\n";
    bool any = false;
    const std::pair<const char *, const QString *> sections[] = {
        {"-- ═══ TABLES ═══", &tables}, {"-- ═══ COLUMNS ═══", &columns}, {"-- ═══ INDEXES ═══", &indexes}, {"-- ═══ FOREIGN KEYS ═══", &fks}};
    for (const auto &[title, text] : sections) {
        const QString body = text->trimmed();
        if (body.isEmpty()) continue;
        any = true;
        out += QString::fromUtf8(title) + "\n" + body + "\n\n";
    }
    if (!any) out += "-- Tidak ada perbedaan struktur yang perlu di-sync.\n";
    return out;
}

QString DatabaseDiffService::generateDataSyncScript(const TableDataDiffResult &result, const QString &engine, const QString &pkColumn,
                                                    bool includeDeletes, bool includeInserts, bool includeUpdates,
                                                    const QString &targetDb, const Clock &clock) {
    const SqlDialect form = result.targetDialect;
    const QString key = quoteName(form, pkColumn);
    const QString target = _tblRef(form, targetDb, result.targetTable.isEmpty() ? result.tableName : result.targetTable);
    QString out = "-- Data Sync Script: " + result.tableName + "\n-- Engine: " + engine + " | Target: " + targetDb +
                  "\n-- Generated: " + headerTime(clock) + "\n-- Source → Target\n\n";
    auto ofStatus = [&result](DiffStatus s) {
        QList<const RowDiff *> out;
        for (const RowDiff &r : result.rows)
            if (r.status == s) out << &r;
        return out;
    };
    auto keyLiteral = [&](const RowDiff &d, const Row &row) {
        return row.contains(pkColumn) && !row.isNull(pkColumn) ? _escVal(row.value(pkColumn), form) : _escVal(d.pk, form);
    };
    auto skipped = [&](const Row &row) {
        QStringList values;
        for (const QString &c : row.columns()) values << c + "=" + _escVal(row.value(c), form);
        return "-- " + AppStrings::of(QStringLiteral("datadiff_sync_null_key_skipped")) + ": " + oneLine(values.join(", ")) + "\n";
    };

    if (includeInserts) {
        const auto rows = ofStatus(DiffStatus::onlyInSource);
        if (!rows.isEmpty()) out += "-- ── UPSERT (Source Only: " + QString::number(rows.size()) + " rows) ──────────\n";
        for (const RowDiff *d : rows) {
            const Row &row = *d->source;
            QStringList cols, vals, updates;
            for (const QString &c : row.columns()) {
                const QString qc = quoteName(form, c);
                cols << qc;
                vals << _escVal(row.value(c), form);
                if (c == pkColumn) continue;
                updates << qc + (form == SqlDialect::mySql || form == SqlDialect::generic ? " = VALUES(" + qc + ")"
                                 : isPg(form)                                             ? " = EXCLUDED." + qc
                                                                                          : " = excluded." + qc);
            }
            out += "INSERT INTO " + target + " (" + cols.join(", ") + ") VALUES (" + vals.join(", ") + ")";
            if (form == SqlDialect::mySql || form == SqlDialect::generic) {
                if (!updates.isEmpty()) out += " ON DUPLICATE KEY UPDATE " + updates.join(", ");
            } else {
                out += " ON CONFLICT (" + key + ")" + (updates.isEmpty() ? QStringLiteral(" DO NOTHING") : " DO UPDATE SET " + updates.join(", "));
            }
            out += ";\n";
        }
    }
    if (includeUpdates) {
        const auto rows = ofStatus(DiffStatus::different);
        if (!rows.isEmpty()) out += "\n-- ── UPDATE (Different: " + QString::number(rows.size()) + " rows) ──────────\n";
        for (const RowDiff *d : rows) {
            const Row &row = *d->source;
            if (d->keyIsNull) {
                out += skipped(row);
                continue;
            }
            QStringList assignments;
            const QStringList names = d->changedColumns.isEmpty() ? row.columns() : d->changedColumns;
            for (const QString &c : names)
                if (c != pkColumn) assignments << quoteName(form, c) + " = " + _escVal(row.value(c), form);
            if (assignments.isEmpty()) continue;
            out += "UPDATE " + target + " SET " + assignments.join(", ") + " WHERE " + key + " = " + keyLiteral(*d, row) + ";\n";
        }
    }
    if (includeDeletes) {
        const auto rows = ofStatus(DiffStatus::onlyInTarget);
        if (!rows.isEmpty()) {
            out += "\n-- ── DELETE (Target Only: " + QString::number(rows.size()) + " rows) ──────────\n";
            // Each side read only its own lowest keys: a row missing from the source window may exist.
            if (result.truncated) out += "-- " + AppStrings::of(QStringLiteral("datadiff_sync_no_deletes_truncated")) + "\n";
        }
        for (const RowDiff *d : rows) {
            if (result.truncated) break;
            if (d->keyIsNull) {
                out += skipped(*d->target);
                continue;
            }
            out += "DELETE FROM " + target + " WHERE " + key + " = " + keyLiteral(*d, *d->target) + ";\n";
        }
    }
    if (out.trimmed().split(QLatin1Char('\n')).size() <= 5) out += "-- Tidak ada perbedaan yang perlu di-sync.\n";
    return out;
}
