#pragma once
// Small result sets for the chart library's tests: fields by alias, label and slot, and rows
// written as their values in field order (dimensions, then measures).
#include <QList>
#include <QString>

#include "domain/models/dbi_models.h"

namespace dbiresults {

inline DbiResolvedField field(const char *alias, const char *label, DbiShelfSlot slot = DbiShelfSlot::columns) {
    return DbiResolvedField{QString::fromLatin1(alias), QString::fromUtf8(label), slot};
}

// Each row lists one JSON value per field, dimensions first; a null value is a SQL NULL.
inline DbiResultSet result(const QList<DbiResolvedField> &dims, const QList<DbiResolvedField> &measures,
                           const QList<QList<Json>> &rows) {
    QList<DbiResolvedField> all = dims;
    all << measures;
    QList<DbiRow> out;
    for (const QList<Json> &values : rows) {
        DbiRow row = Json::object();
        for (qsizetype i = 0; i < values.size() && i < all.size(); ++i) row[all[i].alias.toStdString()] = values[i];
        out << row;
    }
    return DbiResultSet(dims, measures, out, false);
}

} // namespace dbiresults
