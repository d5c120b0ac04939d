#include "domain/services/db/io/mongo_json_backup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <zlib.h>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/utf8.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/native_backup_format.h"

namespace mongo_json {

namespace {

QString mongoFailure(const std::exception &e) { return displayMessage(e); }

Json mongoValueJson(const QVariant &v) {
    if (v.isNull() || !v.isValid()) return nullptr;
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong: return v.toULongLong();
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d)) return d;
        return v.toString().toStdString();
    }
    default: return v.toString().toStdString();
    }
}

QVariant mongoVariant(const Json &j) {
    if (j.is_null()) return QVariant();
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_number_integer()) return QVariant::fromValue(j.get<qint64>());
    if (j.is_number_unsigned()) return QVariant::fromValue(j.get<quint64>());
    if (j.is_number_float()) return j.get<double>();
    if (j.is_string()) return QString::fromStdString(j.get<std::string>());
    return QString::fromStdString(j.dump());
}

QByteArray gunzipBytes(const QByteArray &in) {
    z_stream z{};
    if (inflateInit2(&z, 15 + 16) != Z_OK) throw AppException(QStringLiteral("zlib: inflateInit2"));
    QByteArray out;
    QByteArray buf(1 << 16, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    z.avail_in = uInt(in.size());
    bool ended = false;
    while (z.avail_in > 0) {
        if (ended) {
            inflateReset(&z);
            ended = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(buf.data());
        z.avail_out = uInt(buf.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            const QString why = QString::fromUtf8(z.msg ? z.msg : "data error");
            inflateEnd(&z);
            throw AppException(QStringLiteral("gzip: ") + why);
        }
        out.append(buf.constData(), buf.size() - qsizetype(z.avail_out));
        if (rc == Z_STREAM_END) ended = true;
        if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
    }
    inflateEnd(&z);
    if (!ended) throw AppException(QStringLiteral("gzip: stream berakhir sebelum selesai"));
    return out;
}

void writeBytes(QFile &f, const QByteArray &bytes) {
    if (f.write(bytes) != bytes.size()) throw AppException(f.errorString());
}

} // namespace

std::string documentJson(const Row &document) {
    Json j = Json::object();
    for (const auto &[name, value] : document.entries()) j[name.toStdString()] = mongoValueJson(value);
    return j.dump(-1, ' ', false, Json::error_handler_t::replace);
}

BackupOutcome runBackup(BaseSession &session, const BackupRequest &r, const LogFn &log, const ProgressFn &progress) {
    BackupOutcome out;
    const QString jsonName = db_io::safeFileComponent(r.database) + u'_' + r.local.toString(QStringLiteral("yyyy-MM-dd_HH-mm")) + QStringLiteral(".json");
    const QString jsonPath = r.outputDir + u'/' + jsonName;
    progress(0.05);
    log(native_backup::logRule(), LogType::info);
    log(QStringLiteral("🍃 MongoDB Native Backup (JSON, streaming)"), LogType::info);
    log(QStringLiteral("Host   : ") + r.profile.host + u':' + QString::number(r.profile.port), LogType::info);
    log(QStringLiteral("DB     : ") + r.database, LogType::info);
    log(QStringLiteral("Output : ") + jsonPath, LogType::info);
    log(native_backup::logRule(), LogType::info);
    QFile file(jsonPath);
    try {
        log(QStringLiteral("🔌 Menghubungkan ke database..."), LogType::info);
        async::take(session.connect(r.profile));
        progress(0.1);
        if (!QDir().mkpath(r.outputDir)) throw AppException(QStringLiteral("Tidak bisa membuat folder: ") + r.outputDir);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw AppException(file.errorString() + QStringLiteral(": ") + jsonPath);
        QStringList names;
        for (const Row &t : async::take(session.getTables(r.database))) names << t.text(QStringLiteral("name"));
        std::sort(names.begin(), names.end());
        if (!r.selected.isEmpty()) {
            names.erase(std::remove_if(names.begin(), names.end(), [&](const QString &n) { return !r.selected.contains(n); }),
                        names.end());
            log(QStringLiteral("🎯 Filter aktif: ") + QString::number(names.size()) + QStringLiteral(" koleksi"), LogType::info);
        }
        log(QStringLiteral("📋 Ditemukan ") + QString::number(names.size()) + QStringLiteral(" koleksi"), LogType::info);
        writeBytes(file, "{");
        const qsizetype n = names.size();
        for (qsizetype i = 1; i <= n; ++i) {
            const QString &name = names[i - 1];
            log(QStringLiteral("  → ") + name + QStringLiteral(" (") + QString::number(i) + u'/' + QString::number(n) + u')',
                LogType::info);
            progress(0.1 + 0.8 * double(i) / double(n));
            if (i > 1) writeBytes(file, ",");
            writeBytes(file, QByteArray::fromStdString(Json(name.toStdString()).dump(-1, ' ', false, Json::error_handler_t::replace)) + ":[");
            qint64 written = 0;
            try {
                for (qint64 offset = 0;; offset += r.pageSize) {
                    const Rows page = async::take(session.getTableData(r.database, name, r.pageSize, {.offset = int(offset)}));
                    if (page.isEmpty()) break;
                    QByteArray bytes;
                    for (const Row &doc : page) {
                        if (written > 0) bytes += ',';
                        bytes += QByteArray::fromStdString(documentJson(doc));
                        ++written;
                    }
                    writeBytes(file, bytes);
                    if (!file.flush()) throw AppException(file.errorString());
                    if (page.size() < r.pageSize) break;
                }
            } catch (const std::exception &e) {
                out.problems << QStringLiteral("Koleksi `") + name + QStringLiteral("` gagal: ") + mongoFailure(e);
                log(QStringLiteral("  ❌ ") + name + QStringLiteral(" gagal: ") + mongoFailure(e), LogType::error);
            }
            writeBytes(file, "]");
            log(QStringLiteral("    ✔ ") + name + QStringLiteral(" — ") + QString::number(written) + QStringLiteral(" dokumen"),
                LogType::info);
            out.documents += written;
        }
        writeBytes(file, "}");
        if (!file.flush()) throw AppException(file.errorString());
        file.close();
        QString result = jsonPath;
        if (r.compress) {
            log(QStringLiteral("🗜 Mengompres (gzip)..."), LogType::info);
            const QString gz = jsonPath + QStringLiteral(".gz");
            const QString error = native_backup::gzipFile(jsonPath, gz);
            if (error.isEmpty()) {
                QFile::remove(jsonPath);
                result = gz;
            } else {
                log(QStringLiteral("⚠ Gagal kompres — memakai file .json: ") + error, LogType::warn);
            }
        }
        progress(0.95);
        log(QStringLiteral("💾 File: ") + result + QStringLiteral(" (") + native_backup::formatBytes(QFileInfo(result).size()) + u')',
            LogType::info);
        if (out.problems.isEmpty()) {
            log(QStringLiteral("✅ Selesai! ") + QString::number(n) + QStringLiteral(" koleksi, ") + QString::number(out.documents) +
                    QStringLiteral(" dokumen di-export."),
                LogType::success);
        } else {
            log(native_backup::logRule(), LogType::warn);
            log(QStringLiteral("\u26A0\uFE0F BACKUP TIDAK LENGKAP — ") + QString::number(out.problems.size()) + QStringLiteral(" masalah:"),
                LogType::error);
            for (const QString &p : std::as_const(out.problems)) log(QStringLiteral("   • ") + p, LogType::error);
            log(native_backup::logRule(), LogType::warn);
        }
        out.path = result;
    } catch (const std::exception &e) {
        out.failed = true;
        log(QStringLiteral("❌ Error: ") + mongoFailure(e), LogType::error);
    }
    if (file.isOpen()) file.close();
    return out;
}

Json readBackupFile(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw AppException(f.errorString() + QStringLiteral(": ") + path);
    QByteArray bytes = f.readAll();
    if (path.endsWith(QLatin1String(".gz"))) bytes = gunzipBytes(bytes);
    if (!utf8::isValid(bytes.constData(), size_t(bytes.size()))) throw AppException(QStringLiteral("UTF-8 tidak valid"));
    try {
        return Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &e) {
        throw AppException(QStringLiteral("JSON tidak valid: ") + QString::fromUtf8(e.what()));
    }
}

RestoreOutcome restoreDocuments(BaseSession &session, const Json &backup, const QString &database, bool stopOnError,
                                const LogFn &log, const ProgressFn &progress, const std::function<bool()> &cancelled) {
    RestoreOutcome out;
    if (!backup.is_object()) {
        out.failed = true;
        log(QStringLiteral("❌ Format tidak valid — diharapkan objek JSON {koleksi: [dokumen...]}."), LogType::error);
        return out;
    }
    const qsizetype n = qsizetype(backup.size());
    qsizetype i = 0;
    for (auto it = backup.begin(); it != backup.end() && !out.stopped; ++it, ++i) {
        const QString name = QString::fromStdString(it.key());
        if (!it->is_array()) {
            log(QStringLiteral("  ⚠ Skip `") + name + QStringLiteral("` — nilai bukan array dokumen."), LogType::warn);
            continue;
        }
        log(QStringLiteral("  → ") + name + QStringLiteral(" (") + QString::number(it->size()) + QStringLiteral(" dokumen)"),
            LogType::info);
        progress(0.1 + double(i + 1) / double(n) * 0.85);
        for (const Json &element : *it) {
            if (cancelled && cancelled()) throw AppException(AppStrings::of("dbbackup_cancelled"));
            if (!element.is_object()) {
                ++out.failCount;
                continue;
            }
            Row doc;
            for (auto f = element.begin(); f != element.end(); ++f) doc.append(QString::fromStdString(f.key()), mongoVariant(*f));
            QString failure;
            try {
                if (async::take(session.insertRow(database, name, doc)) < 1) failure = AppStrings::of("dbbackup_mongo_not_inserted");
            } catch (const std::exception &e) {
                failure = mongoFailure(e);
            }
            if (failure.isEmpty()) {
                ++out.ok;
                if (out.ok % 200 == 0) log(QStringLiteral("  ✔ ") + QString::number(out.ok) + QStringLiteral(" dokumen..."), LogType::info);
                continue;
            }
            ++out.failCount;
            if (stopOnError) {
                log(native_backup::logRule(), LogType::info);
                log(QStringLiteral("❌ STOP — gagal insert di `") + name + QStringLiteral("`: ") + failure, LogType::error);
                out.stopped = true;
                break;
            }
            log(QStringLiteral("  ⚠ Skip dokumen di `") + name + QStringLiteral("`: ") + failure, LogType::warn);
        }
    }
    if (!out.stopped) progress(1.0);
    log(native_backup::logRule(), LogType::info);
    if (out.stopped) {
        log(QStringLiteral("🛑 Restore dihentikan karena error."), LogType::error);
        log(QStringLiteral("   ") + QString::number(out.ok) + QStringLiteral(" dokumen ter-insert sebelum dihentikan."), LogType::error);
    } else if (out.failCount > 0) {
        log(QStringLiteral("⚠️ Restore selesai dengan PERINGATAN: ") + QString::number(out.ok) + QStringLiteral(" OK, ") +
                QString::number(out.failCount) + QStringLiteral(" gagal/skip."),
            LogType::error);
    } else {
        log(QStringLiteral("✅ Restore berhasil! ") + QString::number(out.ok) + QStringLiteral(" dokumen ter-insert."), LogType::success);
    }
    return out;
}

RestoreOutcome runRestore(BaseSession &session, const ConnectionProfile &profile, const QString &database, const QString &file,
                          bool stopOnError, const LogFn &log, const ProgressFn &progress, const std::function<bool()> &cancelled) {
    progress(0.05);
    log(native_backup::logRule(), LogType::info);
    log(QStringLiteral("🍃 MongoDB Restore (JSON)"), LogType::info);
    log(QStringLiteral("File: ") + file, LogType::info);
    log(QStringLiteral("DB  : ") + database, LogType::info);
    try {
        log(QStringLiteral("🔌 Menghubungkan ke database..."), LogType::info);
        async::take(session.connect(profile.copyWith({.dbName = database})));
        progress(0.1);
        log(QStringLiteral("📂 Memuat file JSON penuh ke memori (cocok utk file berukuran wajar)..."), LogType::warn);
        const Json backup = readBackupFile(file);
        return restoreDocuments(session, backup, database, stopOnError, log, progress, cancelled);
    } catch (const std::exception &e) {
        log(QStringLiteral("❌ Error: ") + mongoFailure(e), LogType::error);
        RestoreOutcome out;
        out.failed = true;
        return out;
    }
}

} // namespace mongo_json
