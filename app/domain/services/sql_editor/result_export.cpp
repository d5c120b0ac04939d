#include "domain/services/sql_editor/result_export.h"

#include <QList>
#include <optional>

#include "core/utils/json.h"
#include "domain/services/db/io/table_io_format.h"

namespace ResultExport {

namespace {

// As the table export writes values, except bytes: their text form, not an array of numbers.
Json jsonValue(const QVariant &value) {
    if (!isNull(value) && value.typeId() == QMetaType::QByteArray) return textForm(value).toStdString();
    return table_io::toJson(value);
}

void appendCsvLine(QString &out, const QStringList &fields) {
    out += fields.join(u',');
    out += u'\n';
}

} // namespace

bool isNull(const QVariant &value) { return !value.isValid() || value.isNull(); }

QString textForm(const QVariant &value) {
    if (isNull(value)) return {};
    switch (value.typeId()) {
    case QMetaType::QString: return value.toString();
    case QMetaType::QByteArray: return QStringLiteral("0x") + QString::fromLatin1(value.toByteArray().toHex());
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap: return json::dump(jsonValue(value));
    default: return value.toString();
    }
}

QString csvCell(const QVariant &value) {
    if (isNull(value)) return {};
    const QString s = textForm(value);
    bool quote = false;
    for (const QChar ch : s)
        if (ch == u',' || ch == u'"' || ch == u'\n' || ch == u'\r') {
            quote = true;
            break;
        }
    if (!quote) return s;
    QString out = s;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

QString csv(const Rows &rows, const QStringList &columns, const ColumnTypes &types) {
    QString out;
    QStringList fields;
    QList<std::optional<table_io::TemporalForm>> forms;
    for (const QString &c : columns) {
        fields << csvCell(c);
        const auto type = types.constFind(c);
        forms << (type == types.cend() ? std::nullopt : table_io::temporalFormOf(type->name, type->digits));
    }
    appendCsvLine(out, fields);
    for (const Row &row : rows) {
        fields.clear();
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const QVariant value = row.value(columns[i]);
            if (forms[i] && !isNull(value) && value.typeId() == QMetaType::QString)
                fields << csvCell(table_io::clientTemporalText(value.toString(), *forms[i]));
            else
                fields << csvCell(value);
        }
        appendCsvLine(out, fields);
    }
    return out;
}

QString json(const Rows &rows) {
    Json array = Json::array();
    for (const Row &row : rows) {
        Json object = Json::object();
        for (const auto &[key, value] : row.entries()) object[key.toStdString()] = jsonValue(value);
        array.push_back(std::move(object));
    }
    return json::dump(array, 2);
}

} // namespace ResultExport
