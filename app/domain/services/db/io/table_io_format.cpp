#include "domain/services/db/io/table_io_format.h"

#include <QMetaType>
#include <QRegularExpression>

#include "core/utils/app_exception.h"

namespace table_io {

QString csvEscape(const QString &text) {
    bool quote = false;
    for (const QChar c : text) {
        if (c == u',' || c == u'"' || c == u'\n' || c == u'\r') {
            quote = true;
            break;
        }
    }
    if (!quote) return text;
    QString out;
    out.reserve(text.size() + 4);
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString csvField(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return QString();
    if (value.typeId() == QMetaType::QByteArray) return QStringLiteral("\\x") + QString::fromLatin1(value.toByteArray().toHex());
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QVariantMap)
        return csvEscape(QString::fromStdString(toJson(value).dump()));
    const QString text = value.toString();
    if (text.isEmpty()) return QStringLiteral("\"\"");
    return csvEscape(text);
}

QString csvHeader(const Row &row) {
    QStringList names;
    for (const auto &e : row.entries()) names << csvEscape(e.first);
    return names.join(u',') + u'\n';
}

QString clientTemporalText(const QString &t, const TemporalForm &form) {
    // The fraction as the form wants it.
    const auto digits = [&form](QString fraction) {
        if (form.digits < 0) {
            while (fraction.endsWith(u'0')) fraction.chop(1);
            return fraction;
        }
        return fraction.leftJustified(form.digits, u'0', true);
    };
    if (form.kind == TemporalForm::Kind::time) {
        // MySQL's "[-]H:mm:ss.uuuuuu": the hours in two digits at least.
        static const QRegularExpression re(QStringLiteral("^(-?)(\\d+)(:\\d{2}:\\d{2})\\.(\\d{6})$"));
        const auto m = re.match(t);
        if (!m.hasMatch()) return t;
        const QString fraction = digits(m.captured(4));
        return m.captured(1) + m.captured(2).rightJustified(2, u'0') + m.captured(3) +
               (fraction.isEmpty() ? QString() : u'.' + fraction);
    }
    const bool zoned = t.endsWith(u'Z');
    const qsizetype n = t.size() - (zoned ? 1 : 0);
    const bool shaped = (n == 23 || n == 26) && t[4] == u'-' && t[10] == u' ' && t[19] == u'.';
    if (!shaped) return t;
    if (form.kind == TemporalForm::Kind::date) return t.left(10);
    QString fraction = t.mid(20, n - 20);
    fraction = digits(fraction);
    QString out = t.left(19);
    if (!fraction.isEmpty()) out += u'.' + fraction;
    if (form.kind == TemporalForm::Kind::dateTimeZone) out += QLatin1String("+00");
    return out;
}

std::optional<TemporalForm> temporalFormOf(const QString &typeName, int digits) {
    if (typeName == QLatin1String("date")) return TemporalForm{TemporalForm::Kind::date, 0};
    if (typeName == QLatin1String("datetime") || typeName == QLatin1String("timestamp"))
        return TemporalForm{TemporalForm::Kind::dateTime, digits};
    if (typeName == QLatin1String("timestamptz")) return TemporalForm{TemporalForm::Kind::dateTimeZone, digits};
    if (typeName == QLatin1String("time")) return TemporalForm{TemporalForm::Kind::time, digits};
    return std::nullopt;
}

QString csvRecord(const Row &row, const TemporalForms &forms) {
    if (forms.isEmpty()) return csvRecord(row);
    QString out;
    bool first = true;
    for (const auto &e : row.entries()) {
        if (!first) out += u',';
        first = false;
        const auto form = forms.constFind(e.first);
        if (form != forms.cend() && !e.second.isNull() && e.second.typeId() == QMetaType::QString)
            out += csvField(clientTemporalText(e.second.toString(), *form));
        else
            out += csvField(e.second);
    }
    out += u'\n';
    return out;
}

QString csvRecord(const Row &row) {
    QString out;
    bool first = true;
    for (const auto &e : row.entries()) {
        if (!first) out += u',';
        first = false;
        out += csvField(e.second);
    }
    out += u'\n';
    return out;
}

QList<CsvRecord> parseCsv(const QString &text) {
    QList<CsvRecord> records;
    CsvRecord record;
    CsvField field;
    bool inQuotes = false;
    const qsizetype n = text.size();
    auto endField = [&] {
        record.append(field);
        field = CsvField();
    };
    auto endRecord = [&] {
        endField();
        if (!(record.size() == 1 && !record[0].quoted && record[0].text.isEmpty())) records.append(record);
        record.clear();
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    field.text += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                field.text += c;
            }
            continue;
        }
        switch (c.unicode()) {
        case u'"':
            // A quote opens a quoted stretch wherever it stands; text around it is kept.
            inQuotes = true;
            field.quoted = true;
            break;
        case u',': endField(); break;
        case u'\r':
            if (i + 1 < n && text[i + 1] == u'\n') ++i;
            endRecord();
            break;
        case u'\n': endRecord(); break;
        default: field.text += c;
        }
    }
    if (!field.text.isEmpty() || field.quoted || !record.isEmpty()) endRecord();
    return records;
}

QVariant csvValue(const CsvField &field) {
    if (!field.quoted && field.text.isEmpty()) return QVariant();
    return field.text;
}

Json toJson(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return nullptr;
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong: return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return value.toULongLong();
    case QMetaType::Float:
    case QMetaType::Double: return value.toDouble();
    case QMetaType::QByteArray: {
        Json out = Json::array();
        for (const char b : value.toByteArray()) out.push_back(int(quint8(b)));
        return out;
    }
    case QMetaType::QVariantList: {
        Json out = Json::array();
        for (const QVariant &e : value.toList()) out.push_back(toJson(e));
        return out;
    }
    case QMetaType::QVariantMap: {
        Json out = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) out[it.key().toStdString()] = toJson(it.value());
        return out;
    }
    default: return value.toString().toStdString();
    }
}

QVariant fromJson(const Json &value) {
    if (value.is_null()) return QVariant();
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) return QVariant::fromValue(value.get<quint64>());
        return QVariant::fromValue(value.get<qint64>());
    }
    if (value.is_number()) return value.get<double>();
    return QString::fromStdString(value.dump());
}

QString jsonObjectText(const Row &row) {
    Json object = Json::object();
    for (const auto &e : row.entries()) object[e.first.toStdString()] = toJson(e.second);
    const QString text = QString::fromStdString(object.dump(2));
    QString out = QStringLiteral("  ");
    out.reserve(text.size() + 64);
    for (const QChar c : text) {
        out += c;
        if (c == u'\n') out += QLatin1String("  ");
    }
    return out;
}

QString jsonArrayText(const Rows &rows) {
    if (rows.isEmpty()) return QStringLiteral("[]");
    QString out = QStringLiteral("[\n");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i) out += QLatin1String(",\n");
        out += jsonObjectText(rows[i]);
    }
    out += QLatin1String("\n]");
    return out;
}

Rows parseJsonRows(const QString &text) {
    Json doc;
    try {
        doc = Json::parse(text.toStdString());
    } catch (const std::exception &e) {
        throw AppException(QStringLiteral("JSON tidak valid: ") + QString::fromUtf8(e.what()));
    }
    Rows rows;
    if (!doc.is_array()) return rows;
    for (const Json &element : doc) {
        if (!element.is_object())
            throw AppException(QStringLiteral("Elemen JSON bukan objek: ") + QString::fromStdString(element.dump()).left(80));
        Row row;
        for (auto it = element.begin(); it != element.end(); ++it)
            row.set(QString::fromStdString(it.key()), fromJson(it.value()));
        rows.append(std::move(row));
    }
    return rows;
}

QString defaultImportTable(const QString &fileName, const QString &database) {
    QString base = fileName.mid(fileName.lastIndexOf(u'/') + 1);
    if (base.endsWith(QLatin1String(".csv")))
        base.chop(4);
    else if (base.endsWith(QLatin1String(".json")))
        base.chop(5);
    static const QRegularExpression stamp(QStringLiteral("_\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}$"));
    const auto m = stamp.match(base);
    if (m.hasMatch()) {
        base.chop(m.capturedLength());
        const QString prefix = database + u'_';
        if (!database.isEmpty() && base.startsWith(prefix) && base.size() > prefix.size()) base = base.mid(prefix.size());
    }
    return base;
}

} // namespace table_io
