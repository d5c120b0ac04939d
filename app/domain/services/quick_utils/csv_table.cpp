#include "domain/services/quick_utils/csv_table.h"

#include <algorithm>

namespace Csv {

namespace {

bool csvTrimmable(QChar c) { return c.isSpace() || c == QChar(0xFEFF); }

QString normaliseLineEnds(const QString &text) {
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return out;
}

} // namespace

namespace {

// The field rules over text[from, end): one character at a time with the field buffer and
// the quoting flag, which carry over when a record goes on with the next line.
struct CsvFieldReader {
    Row cells;
    QString field;
    bool quoting = false;

    void feed(const QString &text, qsizetype from, qsizetype end) {
        for (qsizetype i = from; i < end; ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('"')) {
                if (!quoting) {
                    quoting = true;
                } else if (i + 1 < end && text.at(i + 1) == QLatin1Char('"')) {
                    field += QLatin1Char('"');
                    ++i;
                } else {
                    quoting = false;
                }
            } else if (c == QLatin1Char(',') && !quoting) {
                cells.append(field);
                field.clear();
            } else {
                field += c;
            }
        }
    }
    Row finish() {
        cells.append(field);
        return std::move(cells);
    }
};

} // namespace

Row parseLine(const QString &line) {
    CsvFieldReader reader;
    reader.feed(line, 0, line.size());
    return reader.finish();
}

Table parseCsv(const QString &raw) {
    const QString text = normaliseLineEnds(raw);
    const qsizetype lastQuote = text.lastIndexOf(QLatin1Char('"'));
    const qsizetype len = text.size();
    Table table;
    qsizetype pos = 0;
    while (pos < len) {
        qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), pos);
        if (lineEnd < 0) lineEnd = len;
        qsizetype start = pos;
        while (start < lineEnd && csvTrimmable(text.at(start))) ++start;
        if (start == lineEnd) {
            pos = lineEnd + 1;
            continue;
        }
        CsvFieldReader reader;
        qsizetype from = start;
        for (;;) {
            qsizetype end = lineEnd;
            while (end > from && csvTrimmable(text.at(end - 1))) --end;
            reader.feed(text, from, end);
            // Inside an open quote that a later quote closes, the record goes on: the line's
            // trailing blanks and its line feed belong to the cell.
            if (!reader.quoting || lineEnd >= len || lastQuote <= lineEnd) break;
            reader.field += QStringView(text).mid(end, lineEnd - end);
            reader.field += QLatin1Char('\n');
            from = lineEnd + 1;
            lineEnd = text.indexOf(QLatin1Char('\n'), from);
            if (lineEnd < 0) lineEnd = len;
        }
        table.append(reader.finish());
        pos = lineEnd + 1;
    }
    return table;
}

QString encodeCsv(const Table &table) {
    QString out;
    for (qsizetype r = 0; r < table.size(); ++r) {
        if (r) out += QLatin1Char('\n');
        const Row &row = table.at(r);
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (c) out += QLatin1Char(',');
            const QString &cell = row.at(c);
            if (cell.contains(QLatin1Char(',')) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\n'))) {
                QString quoted = cell;
                quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
                out += QLatin1Char('"') + quoted + QLatin1Char('"');
            } else {
                out += cell;
            }
        }
    }
    return out;
}

Table readCsvBytes(const QByteArray &bytes) { return parseCsv(QString::fromUtf8(bytes)); }

QByteArray csvBytes(const Table &table) { return encodeCsv(table).toUtf8(); }

std::optional<double> readNumber(const QString &text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // Hand-rolled instead of a regular expression: a million-row sort reads every cell.
    qsizetype i = 0;
    const qsizetype n = t.size();
    auto digit = [&](qsizetype k) { return k < n && t.at(k) >= QLatin1Char('0') && t.at(k) <= QLatin1Char('9'); };
    if (t.at(0) == QLatin1Char('+') || t.at(0) == QLatin1Char('-')) ++i;
    qsizetype digits = 0;
    while (digit(i)) ++i, ++digits;
    if (i < n && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (digit(i)) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < n && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < n && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-'))) ++i;
        if (!digit(i)) return std::nullopt;
        while (digit(i)) ++i;
    }
    if (i != n) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) return std::nullopt; // out of range
    return v;
}

int CsvTable::colCount() const {
    qsizetype widest = 0;
    for (const Row &r : rows) widest = std::max(widest, r.size());
    return int(widest);
}

QStringList CsvTable::headers() const { return hasHeader && !rows.isEmpty() ? rows.first() : QStringList(); }

std::vector<int> CsvTable::displayRows() const {
    std::vector<int> out;
    const int first = headerRowSetAside() ? 1 : 0;
    out.reserve(size_t(rows.size()));
    const QString needle = search.toLower();
    for (int r = first; r < rows.size(); ++r) {
        if (!needle.isEmpty()) {
            const Row &row = rows.at(r);
            const bool hit = std::any_of(row.begin(), row.end(), [&](const QString &cell) {
                return cell.toLower().contains(needle);
            });
            if (!hit) continue;
        }
        out.push_back(r);
    }
    if (sortColumn < 0) return out;

    struct SortKey {
        std::optional<double> number;
        QString lowered;
    };
    std::vector<SortKey> keys(size_t(rows.size()));
    for (int r : out) {
        const Row &row = rows.at(r);
        const QString cell = sortColumn < row.size() ? row.at(sortColumn) : QString();
        keys[size_t(r)] = {readNumber(cell), cell.toLower()};
    }
    const bool asc = sortAscending;
    // Numbers against words compare as text, so the order need not be transitive: a merge
    // sort stays within bounds where an introsort might not.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        const SortKey &ka = keys[size_t(a)];
        const SortKey &kb = keys[size_t(b)];
        int cmp;
        if (ka.number && kb.number) cmp = *ka.number < *kb.number ? -1 : (*kb.number < *ka.number ? 1 : 0);
        else cmp = ka.lowered.compare(kb.lowered);
        return asc ? cmp < 0 : cmp > 0;
    });
    return out;
}

void CsvTable::tapHeading(int column) {
    if (column == sortColumn) {
        sortAscending = !sortAscending;
    } else {
        sortColumn = column;
        sortAscending = true;
    }
}

void CsvTable::open(const QString &path, Table table) {
    rows = std::move(table);
    filePath = path;
    modified = false;
    sortColumn = -1;
}

QString CsvTable::suggestedName() const {
    if (filePath.isEmpty()) return QStringLiteral("data.csv");
    return filePath.mid(filePath.lastIndexOf(QLatin1Char('/')) + 1);
}

void CsvTable::savedTo(const QString &path) {
    modified = false;
    filePath = path;
}

void CsvTable::addRow() {
    Row row;
    const int n = colCount();
    for (int i = 0; i < n; ++i) row.append(QString());
    rows.append(row);
    modified = true;
}

void CsvTable::deleteRow(int storedRow) {
    if (storedRow < 0 || storedRow >= rows.size()) return;
    rows.removeAt(storedRow);
    modified = true;
}

void CsvTable::ensureCell(int storedRow, int column) {
    if (storedRow < 0 || storedRow >= rows.size() || column < 0) return;
    Row &row = rows[storedRow];
    while (row.size() <= column) row.append(QString());
}

void CsvTable::setCell(int storedRow, int column, const QString &text) {
    if (storedRow < 0 || storedRow >= rows.size() || column < 0) return;
    ensureCell(storedRow, column);
    rows[storedRow][column] = text;
    modified = true;
}

void CsvTable::setHeading(int column, const QString &text) {
    if (!canEditHeading() || column < 0) return;
    setCell(0, column, text);
}

} // namespace Csv
