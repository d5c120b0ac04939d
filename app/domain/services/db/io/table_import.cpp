#include "domain/services/db/io/table_import.h"

#include <QHash>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <algorithm>
#include <zip.h>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"
#include "domain/services/db/sqlite_session.h"

namespace table_import {

QString kindForPath(const QString &path) {
    const QString lower = path.toLower();
    if (lower.endsWith(QLatin1String(".json"))) return QStringLiteral("json");
    if (lower.endsWith(QLatin1String(".xlsx"))) return QStringLiteral("xlsx");
    return QStringLiteral("csv");
}

QString decodeUtf8(const QByteArray &bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) throw AppException(QStringLiteral("The file is not valid UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    return text;
}

namespace {

// Plain text of a JSON value: texts unquoted, whole numbers as digits, booleans true/false,
// objects and arrays as listings in braces or brackets.
QString plainText(const Json &j) {
    switch (j.type()) {
    case Json::value_t::string: return QString::fromStdString(j.get<std::string>());
    case Json::value_t::boolean: return j.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::number_integer: return QString::number(j.get<qint64>());
    case Json::value_t::number_unsigned: return QString::number(j.get<quint64>());
    case Json::value_t::number_float: return SQLiteSession::realText(j.get<double>());
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::array: {
        QStringList parts;
        for (const Json &e : j) parts << plainText(e);
        return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
    }
    case Json::value_t::object: {
        QStringList parts;
        for (auto it = j.begin(); it != j.end(); ++it)
            parts << QString::fromStdString(it.key()) + QLatin1String(": ") + plainText(it.value());
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    default: return QString::fromStdString(j.dump());
    }
}

Row rowOfObject(const Json &object) {
    Row row;
    for (auto it = object.begin(); it != object.end(); ++it)
        row.set(QString::fromStdString(it.key()), it.value().is_null() ? QVariant() : QVariant(plainText(it.value())));
    return row;
}

Rows parseJson(const QString &text) {
    Json doc;
    try {
        doc = Json::parse(text.toStdString());
    } catch (const std::exception &e) {
        throw AppException(QString::fromUtf8(e.what()));
    }
    Rows rows;
    const auto take = [&rows](const Json &e) {
        if (e.is_object()) rows << rowOfObject(e);
    };
    if (doc.is_array())
        for (const Json &e : doc) take(e);
    else
        take(doc);
    return rows;
}

QStringList splitLines(const QString &text) {
    QStringList lines;
    QString current;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            lines << current;
            current.clear();
            if (ch == QLatin1Char('\r') && i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) ++i;
        } else {
            current += ch;
        }
    }
    lines << current;
    return lines;
}

Rows parseCsv(const QString &text) {
    QStringList lines;
    for (const QString &l : splitLines(text))
        if (!l.trimmed().isEmpty()) lines << l;
    Rows rows;
    if (lines.isEmpty()) return rows;
    const QStringList header = parseCsvLine(lines.first());
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = parseCsvLine(lines[i]);
        Row row;
        const int n = int(std::min(header.size(), fields.size()));
        for (int k = 0; k < n; ++k) row.set(header[k], fields[k]);
        rows << row;
    }
    return rows;
}

} // namespace

QStringList parseCsvLine(const QString &line) {
    QStringList fields;
    QString field;
    bool inQuotes = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar ch = line[i];
        if (inQuotes) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            inQuotes = true;
        } else if (ch == QLatin1Char(',')) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    fields << field;
    return fields;
}

Rows parseImportFile(const QString &text, const QString &kind) {
    return kind == QLatin1String("json") ? parseJson(text) : parseCsv(text);
}

int colRefToIndex(const QString &ref) {
    int value = 0;
    int letters = 0;
    for (const QChar ch : ref) {
        const char16_t u = ch.unicode();
        int worth = 0;
        if (u >= 'A' && u <= 'Z')
            worth = u - 'A' + 1;
        else if (u >= 'a' && u <= 'z')
            worth = u - 'a' + 1;
        else
            break;
        value = value * 26 + worth;
        ++letters;
        if (value > 1 << 20) break; // far beyond any sheet's last column
    }
    return letters == 0 ? -1 : value - 1;
}

namespace {

struct ZipArchive {
    zip_t *zip = nullptr;
    ~ZipArchive() {
        if (zip) zip_discard(zip);
    }
};

QByteArray readMember(zip_t *zip, zip_uint64_t index, qint64 maxBytes) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip, index, 0, &st) != 0) throw AppException(QString::fromUtf8(zip_strerror(zip)));
    const auto tooLarge = [&] {
        return AppException(QStringLiteral("XLSX member %1 is larger than %2 MB unpacked")
                                .arg(QString::fromUtf8(st.name ? st.name : "?"))
                                .arg(maxBytes >> 20));
    };
    // The declared size can lie; it only refuses early, the count below is what holds.
    if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(maxBytes)) throw tooLarge();
    zip_file_t *file = zip_fopen_index(zip, index, 0);
    if (!file) throw AppException(QString::fromUtf8(zip_strerror(zip)));
    QByteArray out;
    char buf[65536];
    zip_int64_t n;
    bool over = false;
    while ((n = zip_fread(file, buf, sizeof buf)) > 0) {
        if (out.size() + n > maxBytes) {
            over = true;
            break;
        }
        out.append(buf, qsizetype(n));
    }
    const bool failed = n < 0;
    const QString err = failed ? QString::fromUtf8(zip_file_strerror(file)) : QString();
    zip_fclose(file);
    if (over) throw tooLarge();
    if (failed) throw AppException(err);
    return out;
}

// UTF-8 with malformed sequences replaced.
QString lenientUtf8(const QByteArray &bytes) { return QString::fromUtf8(bytes); }

void failOnXmlError(const QXmlStreamReader &xml, const QString &part) {
    if (xml.hasError()) throw AppException(part + QLatin1String(": ") + xml.errorString());
}

// Concatenated character data inside the current element (the reader stands on its start).
QString elementText(QXmlStreamReader &xml) {
    QString text;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
        else if (xml.isCharacters())
            text += xml.text();
    }
    return text;
}

QStringList parseSharedStrings(const QByteArray &bytes) {
    QStringList strings;
    QXmlStreamReader xml(lenientUtf8(bytes));
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != QLatin1String("si")) continue;
        QString text;
        int depth = 1;
        while (depth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("t"))
                    text += elementText(xml);
                else
                    ++depth;
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        strings << text;
    }
    failOnXmlError(xml, QStringLiteral("xl/sharedStrings.xml"));
    return strings;
}

// A sheet's last column is XFD; a reference beyond it names no cell.
constexpr int kSheetColumns = 16384;

// The cells of one "row" element by column (the reader stands on its start). Kept sparse: a
// single cell far to the right must not cost a value for every column before it.
QHash<int, QString> parseRow(QXmlStreamReader &xml, const QStringList &shared) {
    QHash<int, QString> cells;
    int depth = 1;
    while (depth > 0 && !xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            --depth;
            continue;
        }
        if (!xml.isStartElement()) continue;
        if (xml.name() != QLatin1String("c")) {
            ++depth;
            continue;
        }
        const auto attrs = xml.attributes();
        const QString ref = attrs.value(QLatin1String("r")).toString();
        const QString type = attrs.value(QLatin1String("t")).toString();
        QString firstV;
        bool haveV = false;
        QString inlineText;
        int cdepth = 1;
        while (cdepth > 0 && !xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == QLatin1String("v") && !haveV) {
                    firstV = elementText(xml);
                    haveV = true;
                } else if (xml.name() == QLatin1String("t")) {
                    inlineText += elementText(xml);
                } else {
                    ++cdepth;
                }
            } else if (xml.isEndElement()) {
                --cdepth;
            }
        }
        const int col = ref.isEmpty() ? -1 : colRefToIndex(ref);
        if (col < 0 || col >= kSheetColumns) continue;
        QString value;
        if (type == QLatin1String("s")) {
            bool ok = false;
            const int i = firstV.trimmed().toInt(&ok);
            value = ok && i >= 0 && i < shared.size() ? shared[i] : QString();
        } else if (type == QLatin1String("inlineStr")) {
            value = inlineText;
        } else {
            value = firstV.trimmed();
        }
        cells.insert(col, value);
    }
    return cells;
}

} // namespace

Rows parseXlsx(const QByteArray &bytes, qint64 maxMemberBytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw AppException(text);
    }
    ZipArchive archive;
    archive.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (!archive.zip) {
        zip_source_free(source);
        const QString text = QString::fromUtf8(zip_error_strerror(&error));
        zip_error_fini(&error);
        throw AppException(QStringLiteral("Not a readable XLSX archive: ") + text);
    }
    zip_error_fini(&error);

    QHash<QString, zip_uint64_t> members;
    const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        if (const char *name = zip_get_name(archive.zip, zip_uint64_t(i), 0))
            members.insert(QString::fromUtf8(name), zip_uint64_t(i));

    QStringList shared;
    if (members.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        const QByteArray ss = readMember(archive.zip, members.value(QStringLiteral("xl/sharedStrings.xml")), maxMemberBytes);
        if (!ss.isEmpty()) shared = parseSharedStrings(ss);
    }

    QStringList sheets;
    for (auto it = members.cbegin(); it != members.cend(); ++it)
        if (it.key().startsWith(QLatin1String("xl/worksheets/")) && it.key().endsWith(QLatin1String(".xml"))) sheets << it.key();
    std::sort(sheets.begin(), sheets.end());
    if (sheets.isEmpty()) return {};
    const QString sheet =
        sheets.contains(QStringLiteral("xl/worksheets/sheet1.xml")) ? QStringLiteral("xl/worksheets/sheet1.xml") : sheets.first();

    QList<QHash<int, QString>> lines;
    QXmlStreamReader xml(lenientUtf8(readMember(archive.zip, members.value(sheet), maxMemberBytes)));
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("row")) lines << parseRow(xml, shared);
    }
    failOnXmlError(xml, sheet);

    Rows rows;
    if (lines.isEmpty()) return rows;
    // The header's named columns, left to right; only these are read from the other rows.
    QList<QPair<int, QString>> header;
    for (auto it = lines.first().cbegin(); it != lines.first().cend(); ++it)
        if (const QString name = it.value().trimmed(); !name.isEmpty()) header.append({it.key(), name});
    std::sort(header.begin(), header.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (int i = 1; i < lines.size(); ++i) {
        const QHash<int, QString> &cells = lines[i];
        const bool blank = std::all_of(cells.begin(), cells.end(), [](const QString &c) { return c.trimmed().isEmpty(); });
        if (blank) continue;
        Row row;
        for (const auto &[col, name] : header) row.set(name, cells.value(col));
        if (!row.isEmpty()) rows << row;
    }
    return rows;
}

ColumnMatch matchColumns(const Rows &parsed, const QStringList &tableColumns) {
    ColumnMatch m;
    if (parsed.isEmpty()) return m;
    for (const QString &k : parsed.first().columns()) (tableColumns.contains(k) ? m.mapped : m.ignored) << k;
    return m;
}

Row insertValues(const Row &parsed, const QStringList &mapped) {
    Row values;
    for (const QString &c : mapped) values.set(c, parsed.contains(c) ? parsed.value(c) : QVariant());
    return values;
}

} // namespace table_import
