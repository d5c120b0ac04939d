#include "domain/services/backup/schema_migration.h"

#include <QHash>
#include <QSet>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/compare/database_diff_service.h"
#include "domain/services/db/engine_dialect.h"
#include "domain/services/db/io/native_backup_writer.h"

namespace schema_migration {

namespace {

const QString kBars = QString(52, QChar(0x2550));

QString cell(const Row &row, const QString &key) { return row.contains(key) && !row.isNull(key) ? row.text(key) : QString(); }
// A value of the difference line: "null" when missing.
QString shown(const Row &row, const QString &key) {
    return row.contains(key) && !row.isNull(key) ? row.text(key) : QStringLiteral("null");
}

QString quote(bool pg, const QString &name) {
    return BaseSession::quoteIdentifier(name, pg ? SqlDialect::postgreSql : SqlDialect::mySql);
}

QStringList tablesOf(BaseSession &session, const Side &side) {
    QStringList out;
    if (session.dialect() == SqlDialect::postgreSql) {
        const native_backup::Scope scope = native_backup::scopeFor(side.profile, side.database);
        return native_backup::listTables(session, native_backup::sessionQuery(session), scope);
    }
    for (const Row &r : async::take(session.getTables(side.database))) out << r.text(QStringLiteral("name"));
    return out;
}

Rows colsOf(BaseSession &session, bool pg, const Side &side, const QString &table) {
    if (pg) {
        const qsizetype dot = table.indexOf(u'.');
        if (dot > 0) return async::take(session.getTableSchema(table.left(dot), table.mid(dot + 1)));
        const QString schema = native_backup::scopeFor(side.profile, side.database).schema;
        return async::take(session.getTableSchema(schema.isEmpty() ? QStringLiteral("public") : schema, table));
    }
    return async::take(session.getTableSchema(side.database, table));
}

// Columns by name, in the order their names first appear; a later row of a name replaces it.
struct Columns {
    QStringList order;
    QHash<QString, Row> byName;
};
Columns indexed(const Rows &rows) {
    Columns c;
    for (const Row &r : rows) {
        const QString name = cell(r, QStringLiteral("Field"));
        if (!c.byName.contains(name)) c.order << name;
        c.byName.insert(name, r);
    }
    return c;
}

} // namespace

QString _colSig(const Row &c) {
    return (cell(c, QStringLiteral("Type")) + u'|' + cell(c, QStringLiteral("Null")) + u'|' + cell(c, QStringLiteral("Default")))
        .toLower();
}

QString quotedColumn(bool pg, const QString &name) { return quote(pg, name); }

QString _colDef(const Row &c, bool pg) {
    QString type = cell(c, QStringLiteral("Type"));
    if (type.isEmpty()) type = QStringLiteral("text");
    QString out = quote(pg, cell(c, QStringLiteral("Field"))) + u' ' + type;
    if (cell(c, QStringLiteral("Null")) == QLatin1String("NO")) out += QStringLiteral(" NOT NULL");
    const QString def = cell(c, QStringLiteral("Default"));
    if (!def.isEmpty() && def.toLower() != QLatin1String("null"))
        out += pg ? QStringLiteral(" DEFAULT ") + def : DatabaseDiffService::_mysqlDefaultClause(c);
    return out;
}

QString _qTable(bool pg, const QString &table) {
    if (pg) {
        const qsizetype dot = table.indexOf(u'.');
        if (dot > 0) return quote(true, table.left(dot)) + u'.' + quote(true, table.mid(dot + 1));
        return quote(true, table);
    }
    return quote(false, table);
}

std::optional<QString> guard(const std::optional<ConnectionProfile> &source, const QString &sourceDb,
                             const std::optional<ConnectionProfile> &target, const QString &targetDb) {
    if (!source || sourceDb.isEmpty()) return QStringLiteral("Pilih koneksi & database SUMBER dulu di tab Backup.");
    if (!target || targetDb.isEmpty()) return QStringLiteral("Pilih koneksi & database TARGET.");
    if (source->engine != target->engine)
        return QStringLiteral("Engine sumber (") + source->engine + QStringLiteral(") & target (") + target->engine +
               QStringLiteral(") berbeda — diff tidak didukung.");
    return std::nullopt;
}

ConnectionProfile connectProfile(const Side &side) {
    if (dialectForEngine(side.profile.engine) == SqlDialect::postgreSql)
        return native_backup::scopeFor(side.profile, side.database).connectAs;
    return side.profile.copyWith({.dbName = side.database});
}

Outcome compare(BaseSession &source, const Side &src, BaseSession &target, const Side &tgt, const QDateTime &local) {
    const bool pg = source.dialect() == SqlDialect::postgreSql;
    const QStringList srcTables = tablesOf(source, src);
    const QStringList tgtTables = tablesOf(target, tgt);
    const QSet<QString> srcSet(srcTables.begin(), srcTables.end()), tgtSet(tgtTables.begin(), tgtTables.end());
    Outcome o;
    QString s;
    const auto line = [&s](const QString &text) { s += text + u'\n'; };
    line(QStringLiteral("-- ") + kBars);
    line(QStringLiteral("-- Schema Migration — buat TARGET menyamai SUMBER"));
    line(QStringLiteral("-- Sumber : ") + src.profile.host + u'/' + src.database + QStringLiteral(" (") +
         QString::number(srcSet.size()) + QStringLiteral(" tabel)"));
    line(QStringLiteral("-- Target : ") + tgt.profile.host + u'/' + tgt.database + QStringLiteral(" (") +
         QString::number(tgtSet.size()) + QStringLiteral(" tabel)"));
    line(QStringLiteral("-- Generated: ") + local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    line(QStringLiteral("-- CATATAN: review dulu sebelum dijalankan. Baris DROP & MODIFY"));
    line(QStringLiteral("--         sengaja di-comment demi keamanan."));
    line(QStringLiteral("-- ") + kBars);
    line(QString());

    QStringList added, extra, common;
    for (const QString &t : srcTables) (tgtSet.contains(t) ? common : added) << t;
    for (const QString &t : tgtTables)
        if (!srcSet.contains(t)) extra << t;
    added.removeDuplicates();
    extra.removeDuplicates();
    common.removeDuplicates();

    if (!added.isEmpty()) {
        line(QStringLiteral("-- ===== Tabel baru (ada di sumber, belum ada di target) ====="));
        for (const QString &t : std::as_const(added)) {
            if (!pg) {
                const Rows rows = async::take(
                    source.queryData(QStringLiteral("SHOW CREATE TABLE ") + quote(false, src.database) + u'.' + quote(false, t)));
                if (!rows.isEmpty()) {
                    const Row &r = rows.first();
                    const QString create = r.contains(QStringLiteral("Create Table")) ? r.text(QStringLiteral("Create Table"))
                                                                                      : r.valueAt(r.size() - 1).toString();
                    line(create + u';');
                }
            } else {
                QStringList defs;
                for (const Row &c : colsOf(source, pg, src, t)) defs << QStringLiteral("  ") + _colDef(c, pg);
                line(QStringLiteral("CREATE TABLE ") + _qTable(pg, t) + QStringLiteral(" (\n") +
                     defs.join(QStringLiteral(",\n")) + QStringLiteral("\n);"));
            }
            line(QString());
        }
        o.newTables = int(added.size());
    }
    if (!extra.isEmpty()) {
        line(QStringLiteral("-- ===== Tabel berlebih di target (di-comment) ====="));
        for (const QString &t : std::as_const(extra)) line(QStringLiteral("-- DROP TABLE ") + _qTable(pg, t) + u';');
        line(QString());
        o.extraTables = int(extra.size());
    }
    QString changed;
    for (const QString &t : std::as_const(common)) {
        const Columns a = indexed(colsOf(source, pg, src, t));
        const Columns b = indexed(colsOf(target, pg, tgt, t));
        const QString table = _qTable(pg, t);
        QStringList lines;
        for (const QString &name : a.order) {
            const Row &sc = a.byName[name];
            if (!b.byName.contains(name)) {
                lines << QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + _colDef(sc, pg) + u';';
                continue;
            }
            const Row &tc = b.byName[name];
            if (_colSig(sc) == _colSig(tc)) continue;
            lines << QStringLiteral("-- beda definisi kolom ") + quote(true, name) + QStringLiteral(": target[") +
                         shown(tc, "Type") + QStringLiteral(" null=") + shown(tc, "Null") + QStringLiteral("] → sumber[") +
                         shown(sc, "Type") + QStringLiteral(" null=") + shown(sc, "Null") + u']';
            if (pg)
                lines << QStringLiteral("-- ALTER TABLE ") + table + QStringLiteral(" ALTER COLUMN ") + quote(true, name) +
                             QStringLiteral(" TYPE ") + shown(sc, "Type") + u';';
            else
                lines << QStringLiteral("-- ALTER TABLE ") + table + QStringLiteral(" MODIFY COLUMN ") + _colDef(sc, pg) + u';';
        }
        for (const QString &name : b.order)
            if (!a.byName.contains(name))
                lines << QStringLiteral("-- ALTER TABLE ") + table + QStringLiteral(" DROP COLUMN ") + quote(pg, name) +
                             QStringLiteral(";  -- ada di target, tidak di sumber");
        if (lines.isEmpty()) continue;
        ++o.changedTables;
        changed += QStringLiteral("-- Tabel ") + table + u'\n';
        for (const QString &l : std::as_const(lines)) changed += l + u'\n';
        changed += u'\n';
    }
    if (o.changedTables > 0) {
        line(QStringLiteral("-- ===== Perubahan kolom (tabel yang sama di kedua DB) ====="));
        s += changed;
    }
    if (o.newTables == 0 && o.extraTables == 0 && o.changedTables == 0)
        line(QStringLiteral("-- ✅ Tidak ada perbedaan skema. Sumber & target identik."));
    o.script = s;
    return o;
}

} // namespace schema_migration
