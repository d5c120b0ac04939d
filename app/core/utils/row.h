#pragma once
// A result row: column name -> value, in result-column order. Values are QString text,
// a null QVariant for an absent (NULL) value, QByteArray for raw binary, or decoded JSON
// values (numbers, bools, QVariantList, QVariantMap) where a session says so.
//
// Storage, for the size of large results: the column names are one QStringList shared by every
// row of a result (copy-on-write); the values of a row sit in one buffer, texts of ASCII
// characters one byte each and other texts as UTF-16, and a value becomes a QVariant when it
// is read. Values that are not texts are kept aside as they are.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstring>

class Row {
public:
    Row() = default;
    Row(std::initializer_list<QPair<QString, QVariant>> init) {
        for (const auto &p : init) set(p.first, p.second);
    }

    // Builds the rows of one result cell by cell, in column order, with one allocation per
    // row. Reuse one builder for every row of the result.
    class Builder {
    public:
        explicit Builder(QStringList names) : m_names(std::move(names)) {}
        int width() const { return int(m_names.size()); }
        // UTF-8 text (ASCII is copied as it is, other text is decoded once).
        void addUtf8(const char *data, qsizetype size) {
            if (isAscii(data, size))
                addBytes(kAscii, data, size);
            else
                addText(QString::fromUtf8(data, size));
        }
        // Text known to be ASCII (digits of a number, a date-time).
        void addAscii(const char *data, qsizetype size) { addBytes(kAscii, data, size); }
        void addText(const QString &text);
        void addNull() { addBytes(kNull, nullptr, 0); }
        void addValue(const QVariant &value);
        // The row of the cells added since the last take().
        Row take();

    private:
        friend class Row;
        void addBytes(quint8 kind, const char *data, qsizetype size);
        static bool isAscii(const char *data, qsizetype size) {
            qsizetype i = 0;
            for (; i + 8 <= size; i += 8) {
                quint64 w;
                std::memcpy(&w, data + i, 8);
                if (w & 0x8080808080808080ULL) return false;
            }
            for (; i < size; ++i)
                if (uchar(data[i]) & 0x80) return false;
            return true;
        }
        QStringList m_names;
        QByteArray m_payload;
        QList<quint32> m_ends;
        QByteArray m_kinds;
        QList<QVariant> m_others;
    };

    // Setting an existing column replaces its value and keeps its position.
    void set(const QString &column, const QVariant &value) {
        const int i = indexOf(column);
        if (i < 0) {
            append(column, value);
            return;
        }
        QList<QVariant> values = valueList();
        values[i] = value;
        assign(m_names, values);
    }
    // For result readers that know their column names are distinct: no lookup, no check.
    void append(const QString &column, const QVariant &value) {
        QList<QVariant> values = valueList();
        QStringList names = m_names;
        names.append(column);
        values.append(value);
        assign(names, values);
    }
    void reserve(int) {}
    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    QVariant value(const QString &column) const {
        const int i = indexOf(column);
        return i < 0 ? QVariant() : valueAt(i);
    }
    // The value of the column at `index` (0 <= index < size()).
    QVariant valueAt(int index) const;
    // Text of a value; absent and null give an empty text.
    QString text(const QString &column) const { return value(column).toString(); }
    // Text of a value; absent and null give the fallback.
    QString textOr(const QString &column, const QString &fallback = QString()) const {
        return isNull(column) ? fallback : text(column);
    }
    bool isNull(const QString &column) const {
        const int i = indexOf(column);
        if (i < 0) return true;
        const quint8 kind = kindAt(i);
        if (kind == kNull) return true;
        if (kind != kOther) return false;
        const QVariant v = valueAt(i);
        return !v.isValid() || v.isNull();
    }
    void remove(const QString &column) {
        const int i = indexOf(column);
        if (i < 0) return;
        QStringList names = m_names;
        QList<QVariant> values = valueList();
        names.removeAt(i);
        values.removeAt(i);
        assign(names, values);
    }
    QStringList columns() const { return m_names; }
    QList<QPair<QString, QVariant>> entries() const {
        QList<QPair<QString, QVariant>> out;
        out.reserve(m_names.size());
        for (int i = 0; i < m_names.size(); ++i) out.append({m_names[i], valueAt(i)});
        return out;
    }
    int size() const { return int(m_names.size()); }
    bool isEmpty() const { return m_names.isEmpty(); }
    bool operator==(const Row &o) const { return m_names == o.m_names && valueList() == o.valueList(); }

    // A text cell as its stored characters, for writers that turn rows into bytes without a
    // QVariant per value: ascii (one byte per character) or utf16 is set; neither for null and
    // for values that are not texts (read those with valueAt).
    struct TextCell {
        const char *ascii = nullptr;
        const char16_t *utf16 = nullptr;
        qsizetype size = 0;
    };
    TextCell textCellAt(int index) const;

private:
    // The buffer: one quint32 end offset per cell, one kind byte per cell, padding to an even
    // size, then the cells' bytes (UTF-16 cells start at even offsets).
    enum : quint8 { kAscii = 0, kUtf16 = 1, kNull = 2, kOther = 3 };
    int indexOf(const QString &column) const {
        for (int i = 0; i < m_names.size(); ++i)
            if (m_names[i] == column) return i;
        return -1;
    }
    qsizetype headerSize() const {
        const qsizetype n = m_names.size();
        return (n * 5 + 1) & ~qsizetype(1);
    }
    quint32 endAt(int i) const {
        quint32 e;
        std::memcpy(&e, m_data.constData() + qsizetype(i) * 4, 4);
        return e;
    }
    quint8 kindAt(int i) const { return quint8(m_data.constData()[m_names.size() * 4 + i]); }
    quint32 beginAt(int i) const {
        quint32 b = i == 0 ? 0 : endAt(i - 1);
        if (kindAt(i) == kUtf16) b = (b + 1) & ~quint32(1);
        return b;
    }
    QList<QVariant> valueList() const {
        QList<QVariant> out;
        out.reserve(m_names.size());
        for (int i = 0; i < m_names.size(); ++i) out.append(valueAt(i));
        return out;
    }
    void assign(const QStringList &names, const QList<QVariant> &values);

    QStringList m_names;
    QByteArray m_data;
    QList<QVariant> m_others; // the kOther values, in column order
};

Q_DECLARE_TYPEINFO(Row, Q_RELOCATABLE_TYPE);

inline QVariant Row::valueAt(int i) const {
    const quint8 kind = kindAt(i);
    const char *payload = m_data.constData() + headerSize();
    switch (kind) {
    case kAscii: {
        const quint32 b = beginAt(i);
        return QString::fromLatin1(payload + b, qsizetype(endAt(i) - b));
    }
    case kUtf16: {
        const quint32 b = beginAt(i);
        return QString(reinterpret_cast<const QChar *>(payload + b), qsizetype(endAt(i) - b) / 2);
    }
    case kNull: return QVariant();
    default: {
        int k = 0;
        for (int j = 0; j < i; ++j)
            if (kindAt(j) == kOther) ++k;
        return m_others[k];
    }
    }
}

inline Row::TextCell Row::textCellAt(int i) const {
    TextCell cell;
    const quint8 kind = kindAt(i);
    if (kind != kAscii && kind != kUtf16) return cell;
    const char *payload = m_data.constData() + headerSize();
    const quint32 b = beginAt(i);
    if (kind == kAscii) {
        cell.ascii = payload + b;
        cell.size = qsizetype(endAt(i) - b);
    } else {
        cell.utf16 = reinterpret_cast<const char16_t *>(payload + b);
        cell.size = qsizetype(endAt(i) - b) / 2;
    }
    return cell;
}

inline void Row::Builder::addBytes(quint8 kind, const char *data, qsizetype size) {
    if (kind == kUtf16 && (m_payload.size() & 1)) m_payload.append('\0');
    if (size > 0) m_payload.append(data, size);
    m_ends.append(quint32(m_payload.size()));
    m_kinds.append(char(kind));
}

inline void Row::Builder::addText(const QString &text) {
    // A null text stays what it was, so it goes aside.
    if (text.isNull()) {
        m_others.append(QVariant(text));
        addBytes(kOther, nullptr, 0);
        return;
    }
    const char16_t *s = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    bool ascii = true;
    for (qsizetype i = 0; i < n && ascii; ++i) ascii = s[i] < 0x80;
    if (!ascii) {
        addBytes(kUtf16, reinterpret_cast<const char *>(s), n * 2);
        return;
    }
    if (m_payload.size() + n > m_payload.capacity()) m_payload.reserve(qMax(m_payload.size() + n, m_payload.capacity() * 2));
    const qsizetype at = m_payload.size();
    m_payload.resize(at + n);
    char *d = m_payload.data() + at;
    for (qsizetype i = 0; i < n; ++i) d[i] = char(s[i]);
    m_ends.append(quint32(m_payload.size()));
    m_kinds.append(char(kAscii));
}

inline void Row::Builder::addValue(const QVariant &value) {
    if (!value.isValid()) {
        addNull();
    } else if (value.typeId() == QMetaType::QString && !value.isNull()) {
        addText(value.toString());
    } else {
        m_others.append(value);
        addBytes(kOther, nullptr, 0);
    }
}

inline Row Row::Builder::take() {
    Row row;
    const qsizetype n = m_ends.size();
    row.m_names = n == m_names.size() ? m_names : m_names.mid(0, n);
    const qsizetype header = (n * 5 + 1) & ~qsizetype(1);
    row.m_data.resize(header + m_payload.size());
    char *d = row.m_data.data();
    if (n > 0) std::memcpy(d, m_ends.constData(), size_t(n) * 4);
    if (n > 0) std::memcpy(d + n * 4, m_kinds.constData(), size_t(n));
    if (header > n * 5) d[n * 5] = '\0';
    if (!m_payload.isEmpty()) std::memcpy(d + header, m_payload.constData(), size_t(m_payload.size()));
    row.m_others = std::move(m_others);
    m_others = QList<QVariant>();
    m_payload.resize(0);
    m_ends.resize(0);
    m_kinds.resize(0);
    return row;
}

inline void Row::assign(const QStringList &names, const QList<QVariant> &values) {
    Builder b(names);
    for (const QVariant &v : values) b.addValue(v);
    *this = b.take();
}

using Rows = QList<Row>;
