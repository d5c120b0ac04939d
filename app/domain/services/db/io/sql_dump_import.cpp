#include "domain/services/db/io/sql_dump_import.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cctype>

#include "core/utils/async.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/io/db_cli_commands.h"
#include "domain/services/db/io/db_io_files.h"
#include "domain/services/db/io/sql_dump_format.h"
#include "domain/services/db/sql/sql_formatter_service.h"
#include "platform/process_runner.h"

namespace sql_dump {

namespace {

constexpr qint64 kChunk = 1 << 20;

bool isCompressed(const QString &path) { return path.endsWith(QLatin1String(".gz")); }

QString progressText(const QString &statement) {
    if (statement.size() <= 60) return statement;
    return statement.left(60) + QStringLiteral("…");
}

bool startsWithWord(const QString &upper, QLatin1String word) { return upper.startsWith(word); }

// The text after the leading comment lines of a statement.
QString withoutLeadingComments(const QString &statement) {
    qsizetype i = 0;
    const qsizetype n = statement.size();
    for (;;) {
        while (i < n && statement[i].isSpace()) ++i;
        if (i + 1 < n && statement[i] == u'-' && statement[i + 1] == u'-') {
            while (i < n && statement[i] != u'\n') ++i;
        } else if (i + 1 < n && statement[i] == u'/' && statement[i + 1] == u'*') {
            const qsizetype e = statement.indexOf(QLatin1String("*/"), i + 2);
            i = e < 0 ? n : e + 2;
        } else {
            return statement.mid(i);
        }
    }
}

// psql meta-commands in dumps that mean nothing to a server session.
bool isHarmlessMetaCommand(const QString &line) {
    return line.startsWith(QLatin1String("\\restrict")) || line.startsWith(QLatin1String("\\unrestrict")) ||
           line.startsWith(QLatin1String("\\set ON_ERROR_STOP")) || line.startsWith(QLatin1String("\\encoding"));
}

} // namespace

CopyTarget parseCopyStatement(const QString &statement) {
    static const QRegularExpression re(QStringLiteral("^COPY\\s+(.+?)\\s+FROM\\s+stdin\\b(.*)$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    CopyTarget out;
    const auto m = re.match(withoutLeadingComments(statement));
    if (!m.hasMatch()) {
        out.error = QStringLiteral("COPY tidak dikenali");
        return out;
    }
    const QString target = m.captured(1).trimmed();
    bool quoted = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < target.size(); ++i) {
        if (target[i] == u'"')
            quoted = !quoted;
        else if (!quoted && target[i] == u'(') {
            open = i;
            break;
        }
    }
    out.table = (open < 0 ? target : target.left(open)).trimmed();
    out.columns = open < 0 ? QString() : target.mid(open).trimmed();
    const QString options = m.captured(2).trimmed().toLower().remove(u' ');
    if (!options.isEmpty() && options != QLatin1String("with(formattext)")) {
        out.error = QStringLiteral("COPY dengan opsi ") + m.captured(2).trimmed() + QStringLiteral(" tidak didukung");
        return out;
    }
    out.ok = true;
    return out;
}

QString copyRowInsert(const CopyTarget &target, const QString &line) {
    QStringList values;
    for (const QString &field : line.split(u'\t')) {
        if (field == QLatin1String("\\N")) {
            values << QStringLiteral("NULL");
            continue;
        }
        QString text;
        text.reserve(field.size());
        for (qsizetype i = 0; i < field.size(); ++i) {
            const QChar c = field[i];
            if (c != u'\\' || i + 1 == field.size()) {
                text += c;
                continue;
            }
            const QChar e = field[++i];
            switch (e.unicode()) {
            case u'b': text += QChar(0x08); break;
            case u'f': text += QChar(0x0C); break;
            case u'n': text += u'\n'; break;
            case u'r': text += u'\r'; break;
            case u't': text += u'\t'; break;
            case u'v': text += QChar(0x0B); break;
            case u'x': {
                int value = 0, digits = 0;
                while (digits < 2 && i + 1 < field.size() && isxdigit(field[i + 1].toLatin1())) {
                    value = value * 16 + QString(field[++i]).toInt(nullptr, 16);
                    ++digits;
                }
                text += digits ? QChar(value) : QChar(u'x');
                break;
            }
            default:
                if (e >= u'0' && e <= u'7') {
                    int value = e.unicode() - u'0';
                    for (int k = 0; k < 2 && i + 1 < field.size() && field[i + 1] >= u'0' && field[i + 1] <= u'7'; ++k)
                        value = value * 8 + (field[++i].unicode() - u'0');
                    text += QChar(value);
                } else {
                    text += e;
                }
            }
        }
        values << textLiteral(text, SqlDialect::postgreSql);
    }
    QString sql = QStringLiteral("INSERT INTO ") + target.table;
    if (!target.columns.isEmpty()) sql += u' ' + target.columns;
    return sql + QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + u')';
}

struct SqlFileReader::Impl {
    QString path;
    QFile file;
    QProcess gunzip;
    QStringDecoder decoder{QStringDecoder::Utf8, QStringConverter::Flag::Stateless};
    bool compressed = false;
    bool finished = false;
};

SqlFileReader::SqlFileReader(QString path) : d(new Impl) {
    d->path = std::move(path);
    d->compressed = isCompressed(d->path);
    d->decoder = QStringDecoder(QStringDecoder::Utf8);
}

SqlFileReader::~SqlFileReader() {
    if (d->gunzip.state() != QProcess::NotRunning) {
        d->gunzip.kill();
        d->gunzip.waitForFinished(5000);
    }
    delete d;
}

qint64 SqlFileReader::fileSize() const { return QFileInfo(d->path).size(); }

void SqlFileReader::open() {
    if (!QFileInfo(d->path).isFile()) throw AppException(QStringLiteral("File tidak ditemukan: ") + d->path);
    if (!d->compressed) {
        d->file.setFileName(d->path);
        if (!d->file.open(QIODevice::ReadOnly)) throw AppException(d->file.errorString());
        return;
    }
    // A damaged archive is found before any statement runs.
    const ProcessResult test = ProcessRunner::runSync(QStringLiteral("gunzip"), {QStringLiteral("-t"), d->path});
    if (!test.ok()) throw AppException(QStringLiteral("Gagal decompress: ") + test.stdErr.trimmed());
    d->gunzip.start(QStringLiteral("gunzip"), {QStringLiteral("-c"), d->path});
    if (!d->gunzip.waitForStarted(10000)) throw AppException(QStringLiteral("Gagal decompress: ") + d->gunzip.errorString());
    d->gunzip.closeWriteChannel();
}

bool SqlFileReader::next(QString &text) {
    text.clear();
    if (d->finished) return false;
    QByteArray bytes;
    if (!d->compressed) {
        bytes = d->file.read(kChunk);
        if (bytes.isEmpty()) d->finished = true;
    } else {
        while (bytes.isEmpty()) {
            if (d->gunzip.bytesAvailable() == 0 && !d->gunzip.waitForReadyRead(-1)) break;
            bytes = d->gunzip.read(kChunk);
        }
        if (bytes.isEmpty()) {
            d->gunzip.waitForFinished(-1);
            d->finished = true;
            if (d->gunzip.exitStatus() != QProcess::NormalExit || d->gunzip.exitCode() != 0)
                throw AppException(QStringLiteral("Gagal decompress: ") +
                                   QString::fromLocal8Bit(d->gunzip.readAllStandardError()).trimmed());
        }
    }
    if (d->finished) return false;
    text = d->decoder(bytes);
    return true;
}

ImportResult runImport(BaseSession &session, const ImportRequest &r, const LogFn &log) {
    ImportResult result;
    const SqlDialect dialect = dialectFor(r.engine);
    const bool mysql = dialect == SqlDialect::mySql;
    std::optional<QString> previousSearchPath;
    auto run = [&](const QString &sql) { async::take(session.queryData(sql)); };
    try {
        log(QStringLiteral("📂 Membaca file..."));
        // Count the statements in a first pass, so progress can say "i/n".
        qint64 total = 0;
        qint64 size = 0;
        {
            SqlFileReader reader(r.filePath);
            reader.open();
            size = reader.fileSize();
            SqlScriptStream stream(dialect);
            QString text;
            while (reader.next(text)) total += stream.feedPieces(text).size();
            total += stream.finishPieces().size();
        }
        log(QStringLiteral("✅ File berhasil dibaca (") + db_io::kbText(size) + QStringLiteral(" KB)"));
        log(QStringLiteral("🔌 Memilih database: ") + r.target);
        if (mysql) {
            const QString q = quoteName(r.target, SqlDialect::mySql);
            run(QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + q);
            run(QStringLiteral("USE ") + q);
        } else if (dialect == SqlDialect::postgreSql) {
            // Dumps set the search path (pg_dump empties it); the session gets its own back.
            const Rows path = async::take(session.queryData(QStringLiteral("SHOW search_path")));
            if (!path.isEmpty() && !path.first().isEmpty()) previousSearchPath = path.first().entries().first().second.toString();
            if (r.pgSchemaTarget) {
                const QString q = quoteName(r.target, SqlDialect::postgreSql);
                run(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + q);
                run(QStringLiteral("SET search_path TO ") + q);
            }
        }
        log(QStringLiteral("📋 ") + QString::number(total) + QStringLiteral(" statements akan dieksekusi"));
        result.statements = total;

        SqlFileReader reader(r.filePath);
        reader.open();
        SqlScriptStream stream(dialect);
        qint64 i = 0;
        qint64 quiet = 0;
        bool collationNoted = false;
        CopyTarget copy;
        auto refuse = [&](qint64 index, const QString &why) {
            ++result.failed;
            log(QStringLiteral("  ⚠ Skip (") + QString::number(index + 1) + QStringLiteral("): ") + why);
        };
        auto execute = [&](SqlScriptPiece piece) {
            const qint64 index = i++;
            QString statement = piece.copyRow ? QString() : piece.text.trimmed();
            if (piece.copyRow) {
                if (!copy.ok) {
                    ++result.failed; // the COPY itself was reported
                    return;
                }
                statement = copyRowInsert(copy, piece.text);
            } else if (statement.isEmpty()) {
                ++result.skipped;
                return;
            } else if (statement.startsWith(u'\\')) {
                // psql's own commands: the server never sees them.
                if (isHarmlessMetaCommand(statement))
                    ++result.skipped;
                else
                    refuse(index, QStringLiteral("perintah psql tidak didukung: ") + firstLine(statement));
                return;
            } else if (dialect == SqlDialect::postgreSql &&
                       withoutLeadingComments(statement).left(5).toUpper() == QLatin1String("COPY ") &&
                       statement.contains(QLatin1String("stdin"), Qt::CaseInsensitive)) {
                // The data lines that follow become INSERT statements.
                copy = parseCopyStatement(statement);
                if (copy.ok)
                    ++result.skipped;
                else
                    refuse(index, copy.error);
                return;
            }
            if (dialect == SqlDialect::postgreSql) {
                // A one-schema dump creates its schema, which the target may have (public).
                static const QRegularExpression createSchema(QStringLiteral("^CREATE SCHEMA ([^\\s;]+)$"));
                const auto m = createSchema.match(withoutLeadingComments(statement));
                if (m.hasMatch()) statement = QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + m.captured(1);
            }
            if (mysql && db_cli::rewriteUca1400(statement) && !collationNoted) {
                collationNoted = true;
                log(QStringLiteral("🔧 Collation uca1400 → unicode_ci (kompat lintas versi)"));
            }
            const QString upper = statement.left(8).toUpper();
            if (index % 50 == 0 || startsWithWord(upper, QLatin1String("CREATE")) ||
                startsWithWord(upper, QLatin1String("DROP")) || startsWithWord(upper, QLatin1String("ALTER")))
                log(QStringLiteral("  [") + QString::number(index + 1) + u'/' + QString::number(total) + QStringLiteral("] ") +
                    progressText(statement));
            try {
                run(statement);
                ++result.succeeded;
            } catch (const std::exception &e) {
                const QString message = displayMessage(e);
                // A conditional comment whose version the server does not reach is empty for it.
                if (message.contains(QLatin1String("Query was empty"))) {
                    ++result.skipped;
                    return;
                }
                ++result.failed;
                if (startsWithWord(upper, QLatin1String("SET ")) || startsWithWord(upper, QLatin1String("/*!")))
                    ++quiet;
                else
                    log(QStringLiteral("  ⚠ Skip (") + QString::number(index + 1) + QStringLiteral("): ") + firstLine(message));
            }
        };
        QString text;
        while (reader.next(text))
            for (SqlScriptPiece &p : stream.feedPieces(text)) execute(std::move(p));
        for (SqlScriptPiece &p : stream.finishPieces()) execute(std::move(p));

        if (previousSearchPath) {
            try {
                run(QStringLiteral("SET search_path TO ") + *previousSearchPath);
            } catch (const std::exception &) {
                run(QStringLiteral("RESET search_path"));
            }
        }
        log(QString(28, QChar(0x2501)));
        if (quiet > 0)
            log(QStringLiteral("⚠ ") + QString::number(quiet) + QStringLiteral(" perintah SET / kondisional ditolak server"));
        const QString counts = QString::number(result.succeeded) + QStringLiteral(" berhasil, ") +
                               QString::number(result.failed) + QStringLiteral(" error, ") + QString::number(result.skipped) +
                               QStringLiteral(" skip");
        if (result.failed > 0) {
            result.error = true;
            log(QStringLiteral("❌ Selesai dengan error: ") + counts);
        } else {
            log(QStringLiteral("✅ Selesai! ") + counts);
        }
    } catch (const std::exception &e) {
        result.error = true;
        log(QStringLiteral("❌ Error: ") + displayMessage(e));
        if (previousSearchPath) {
            try {
                run(QStringLiteral("SET search_path TO ") + *previousSearchPath);
            } catch (const std::exception &) {}
        }
    }
    return result;
}

} // namespace sql_dump
