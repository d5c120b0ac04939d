#include "domain/services/db/io/table_io_jobs.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/table_io_format.h"
#include "domain/services/db/io/table_io_reader.h"

namespace table_io {

namespace {

// One table into one file, page after page; answers the number of rows.
qint64 exportTable(BaseSession &session, const ExportRequest &r, const TableIoRef &ref, const QString &path) {
    TableIoReader reader(session, r.dialect, ref, false, r.pageSize);
    reader.prepare();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw AppException(file.errorString());
    QByteArray buffer;
    auto put = [&](const QString &text) {
        buffer += text.toUtf8();
        if (buffer.size() >= (1 << 20)) {
            if (file.write(buffer) != buffer.size()) throw AppException(file.errorString());
            buffer.clear();
        }
    };
    const bool csv = r.format == QLatin1String("csv");
    qint64 rows = 0;
    for (Rows page = reader.nextPage(); !page.isEmpty(); page = reader.nextPage()) {
        for (const Row &row : page) {
            if (csv) {
                if (rows == 0) put(csvHeader(row));
                put(csvRecord(row, reader.temporalForms()));
            } else {
                put(rows == 0 ? QStringLiteral("[\n") : QStringLiteral(",\n"));
                put(jsonObjectText(row));
            }
            ++rows;
        }
    }
    if (!csv) put(rows == 0 ? QStringLiteral("[]") : QStringLiteral("\n]"));
    if (!buffer.isEmpty() && file.write(buffer) != buffer.size()) throw AppException(file.errorString());
    if (!file.commit()) throw AppException(file.errorString());
    return rows;
}

} // namespace

ExportResult runExport(BaseSession &session, const ExportRequest &r, const LogFn &log, const ProgressFn &progress) {
    ExportResult result;
    log(QStringLiteral("▶ Export ") + r.format.toUpper() + QStringLiteral(" dimulai: ") + r.database);
    log(QStringLiteral("┄ ") + QString::number(r.tables.size()) + QStringLiteral(" tabel dipilih → ") + r.folder);
    log(QString());
    for (const QString &table : r.tables) {
        log(QStringLiteral("📋 Mengekspor ") + table + QStringLiteral("..."));
        try {
            TableIoRef ref{r.database, table};
            if (r.schemaQualifiedNames) {
                const qsizetype dot = table.indexOf(u'.');
                ref = dot > 0 ? TableIoRef{table.left(dot), table.mid(dot + 1)} : TableIoRef{QStringLiteral("public"), table};
            }
            const QString path = db_io::tableFilePath(r.folder, r.database, table, r.stamp, r.format);
            const qint64 rows = exportTable(session, r, ref, path);
            log(QStringLiteral("  ✅ ") + table + QStringLiteral(" → ") + db_io::kbText(QFileInfo(path).size()) +
                QStringLiteral(" KB, ") + QString::number(rows) + (rows == 1 ? QStringLiteral(" row") : QStringLiteral(" rows")));
            ++result.exported;
            if (progress) progress(result.exported);
        } catch (const std::exception &e) {
            result.hasErrors = true;
            log(QStringLiteral("  ❌ Gagal: ") + table + QStringLiteral(" — ") + displayMessage(e));
        }
    }
    log(QString());
    log(result.hasErrors ? QStringLiteral("⚠ Selesai dengan beberapa error.")
                         : QStringLiteral("✅ Semua tabel berhasil diekspor!"));
    log(QStringLiteral("📁 ") + r.folder);
    return result;
}

ImportResult runImport(BaseSession &session, const ImportRequest &r, const LogFn &log, const ProgressFn &progress) {
    ImportResult result;
    const QString base = db_io::baseName(r.filePath);
    log(QStringLiteral("▶ Import ") + r.format.toUpper() + QStringLiteral(": ") + base);
    log(QStringLiteral("┄ Target: ") + r.database + u'.' + r.table);
    log(QString());
    try {
        QFile file(r.filePath);
        if (!file.open(QIODevice::ReadOnly)) throw AppException(file.errorString());
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(file.readAll());
        if (decoder.hasError()) throw AppException(QStringLiteral("File bukan teks UTF-8 yang valid"));
        Rows rows;
        if (r.format == QLatin1String("json")) {
            rows = parseJsonRows(text);
        } else {
            const QList<CsvRecord> records = parseCsv(text);
            if (records.size() < 2) throw AppException(QStringLiteral("File CSV kosong"));
            QStringList header;
            for (const CsvField &f : records.first()) header << f.text;
            qint64 mismatched = 0;
            for (qsizetype i = 1; i < records.size(); ++i) {
                const CsvRecord &record = records[i];
                if (record.size() != header.size()) {
                    ++mismatched;
                    continue;
                }
                Row row;
                for (qsizetype c = 0; c < header.size(); ++c) row.set(header[c], csvValue(record[c]));
                rows.append(std::move(row));
            }
            if (mismatched > 0)
                log(QStringLiteral("⚠ ") + QString::number(mismatched) +
                    QStringLiteral(" baris dilewati (jumlah kolom tidak sama dengan header)"));
        }
        result.rows = rows.size();
        log(QStringLiteral("📦 ") + QString::number(rows.size()) + QStringLiteral(" baris ditemukan, memulai INSERT..."));
        for (const Row &row : rows) {
            async::take(session.insertRow(r.database, r.table, row));
            ++result.inserted;
            if (progress) progress(result.inserted);
            if (result.inserted % 50 == 0)
                log(QStringLiteral("  ✔ ") + QString::number(result.inserted) + QStringLiteral(" / ") +
                    QString::number(rows.size()) + QStringLiteral("..."));
        }
        log(QString());
        log(QStringLiteral("✅ ") + QString::number(result.inserted) + QStringLiteral(" baris berhasil diinsert!"));
    } catch (const std::exception &e) {
        result.failed = true;
        log(QStringLiteral("❌ Gagal: ") + displayMessage(e));
    }
    return result;
}

} // namespace table_io
