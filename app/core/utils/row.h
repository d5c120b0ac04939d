#pragma once
// A result row: column name -> value, in result-column order. Values are QString text,
// a null QVariant for an absent (NULL) value, QByteArray for raw binary, or decoded JSON
// values (numbers, bools, QVariantList, QVariantMap) where a session says so.
//
// Storage, for the size of large results: the rows a Builder makes are records packed one after
// another into shared blocks of up to 64 KiB, which hold the result's column names once; a row
// is a reference to its record (16 bytes), and a block lives while any of its rows does. A
// record holds one kind byte and one end offset (one, two or four bytes, as its size needs) per
// cell, then the cells: texts of ASCII characters one byte each, other texts as UTF-16. A value
// becomes a QVariant when it is read. A row with values that are not texts, and a row that is
// changed (set, append, remove), has a block of its own, which keeps those values as they are.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

class Row {
    struct Block;

public:
    Row() = default;
    Row(std::initializer_list<QPair<QString, QVariant>> init) {
        QStringList names;
        QList<QVariant> values;
        for (const auto &p : init) {
            const qsizetype at = names.indexOf(p.first);
            if (at >= 0) {
                values[at] = p.second;
            } else {
                names.append(p.first);
                values.append(p.second);
            }
        }
        assign(names, values);
    }
    Row(const Row &o) noexcept : m_block(o.m_block), m_at(o.m_at) {
        if (m_block) m_block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Row(Row &&o) noexcept : m_block(std::exchange(o.m_block, nullptr)), m_at(o.m_at) {}
    Row &operator=(const Row &o) noexcept {
        Row(o).swap(*this);
        return *this;
    }
    Row &operator=(Row &&o) noexcept {
        Row(std::move(o)).swap(*this);
        return *this;
    }
    ~Row() {
        if (m_block) Block::release(m_block);
    }
    void swap(Row &o) noexcept {
        std::swap(m_block, o.m_block);
        std::swap(m_at, o.m_at);
    }

    // Builds the rows of one result cell by cell, in column order. Reuse one builder for every
    // row of the result: its rows share blocks. Not copyable (its block is written into).
    class Builder {
    public:
        explicit Builder(QStringList names) : m_names(std::move(names)) {
            m_ends.reserve(size_t(m_names.size()));
            m_kinds.reserve(size_t(m_names.size()));
        }
        Builder(Builder &&o) noexcept
            : m_names(std::move(o.m_names)), m_payload(std::move(o.m_payload)), m_ends(std::move(o.m_ends)),
              m_kinds(std::move(o.m_kinds)), m_others(std::move(o.m_others)), m_block(std::exchange(o.m_block, nullptr)),
              m_lastCapacity(o.m_lastCapacity) {}
        Builder(const Builder &) = delete;
        Builder &operator=(const Builder &) = delete;
        Builder &operator=(Builder &&) = delete;
        ~Builder() {
            if (m_block) Block::release(m_block);
        }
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
        std::vector<char> m_payload;
        std::vector<quint32> m_ends;
        std::vector<uchar> m_kinds;
        QList<QVariant> m_others;
        Block *m_block = nullptr; // the block the next rows go into
        quint32 m_lastCapacity = 0;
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
        assign(columns(), values);
    }
    // For result readers that know their column names are distinct: no lookup, no check.
    void append(const QString &column, const QVariant &value) {
        QList<QVariant> values = valueList();
        QStringList names = columns();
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
        QStringList names = columns();
        QList<QVariant> values = valueList();
        names.removeAt(i);
        values.removeAt(i);
        assign(names, values);
    }
    QStringList columns() const { return m_block ? m_block->names : QStringList(); }
    QList<QPair<QString, QVariant>> entries() const {
        QList<QPair<QString, QVariant>> out;
        const int n = size();
        out.reserve(n);
        for (int i = 0; i < n; ++i) out.append({m_block->names[i], valueAt(i)});
        return out;
    }
    int size() const { return m_block ? int(m_block->names.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    bool operator==(const Row &o) const { return columns() == o.columns() && valueList() == o.valueList(); }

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
    enum : quint8 { kAscii = 0, kUtf16 = 1, kNull = 2, kOther = 3 };

    // A block: a header, then records of rows, each at an offset that is a multiple of 4. One
    // reference per row and one for the builder writing into it.
    struct Block {
        std::atomic<int> refs{1};
        quint32 capacity = 0; // bytes of records
        quint32 used = 0;
        QStringList names;
        QList<QVariant> others; // the values of the one row of a block of its own that are not texts
        char *records() { return reinterpret_cast<char *>(this + 1); }
        const char *records() const { return reinterpret_cast<const char *>(this + 1); }
        static Block *create(QStringList names, quint32 capacity) {
            void *memory = ::operator new(sizeof(Block) + capacity);
            Block *b = new (memory) Block;
            b->capacity = capacity;
            b->names = std::move(names);
            return b;
        }
        static void release(Block *b) {
            if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
                b->~Block();
                ::operator delete(b);
            }
        }
    };
    static_assert(sizeof(Block) % 8 == 0);

    // A record: one byte telling the width of the end offsets (1, 2 or 4) and, in its top bit,
    // whether a pad byte puts the cells at an even offset; one kind byte per cell; the end
    // offsets (from the start of the cells); the cells. UTF-16 cells begin at even offsets.
    static qsizetype headerSize(qsizetype n, int width) { return 1 + n + n * width; }
    static constexpr uchar kPadded = 0x80;
    const uchar *record() const { return reinterpret_cast<const uchar *>(m_block->records() + m_at); }
    int indexOf(const QString &column) const {
        if (!m_block) return -1;
        const QStringList &names = m_block->names;
        for (int i = 0; i < names.size(); ++i)
            if (names[i] == column) return i;
        return -1;
    }
    quint8 kindAt(int i) const { return record()[1 + i]; }
    quint32 endAt(int i) const {
        const uchar *r = record();
        const int width = r[0] & ~kPadded;
        const uchar *at = r + 1 + m_block->names.size() + qsizetype(i) * width;
        if (width == 1) return at[0];
        if (width == 2) return quint32(at[0]) | quint32(at[1]) << 8;
        quint32 e;
        std::memcpy(&e, at, 4);
        return e;
    }
    // Where the cell at i begins in the record, and how many bytes it has.
    std::pair<const char *, qsizetype> cellAt(int i) const {
        const uchar *r = record();
        const qsizetype n = m_block->names.size();
        const char *cells = reinterpret_cast<const char *>(r) + headerSize(n, r[0] & ~kPadded) + (r[0] & kPadded ? 1 : 0);
        qsizetype b = i == 0 ? 0 : endAt(i - 1);
        const qsizetype e = endAt(i);
        if (kindAt(i) == kUtf16) b = (b + 1) & ~qsizetype(1);
        return {cells + b, e - b};
    }
    QList<QVariant> valueList() const {
        QList<QVariant> out;
        const int n = size();
        out.reserve(n);
        for (int i = 0; i < n; ++i) out.append(valueAt(i));
        return out;
    }
    void assign(const QStringList &names, const QList<QVariant> &values);

    Block *m_block = nullptr;
    quint32 m_at = 0;
};

Q_DECLARE_TYPEINFO(Row, Q_RELOCATABLE_TYPE);

inline QVariant Row::valueAt(int i) const {
    switch (kindAt(i)) {
    case kAscii: {
        const auto [at, size] = cellAt(i);
        return QString::fromLatin1(at, size);
    }
    case kUtf16: {
        const auto [at, size] = cellAt(i);
        return QString(reinterpret_cast<const QChar *>(at), size / 2);
    }
    case kNull: return QVariant();
    default: {
        int k = 0;
        for (int j = 0; j < i; ++j)
            if (kindAt(j) == kOther) ++k;
        return m_block->others[k];
    }
    }
}

inline Row::TextCell Row::textCellAt(int i) const {
    TextCell cell;
    const quint8 kind = kindAt(i);
    if (kind != kAscii && kind != kUtf16) return cell;
    const auto [at, size] = cellAt(i);
    if (kind == kAscii) {
        cell.ascii = at;
        cell.size = size;
    } else {
        cell.utf16 = reinterpret_cast<const char16_t *>(at);
        cell.size = size / 2;
    }
    return cell;
}

inline void Row::Builder::addBytes(quint8 kind, const char *data, qsizetype size) {
    // UTF-16 cells go at even offsets of the record, whose cells begin at an offset the header
    // decides: the parity is settled in take(), here the cell keeps its place even.
    if (kind == kUtf16 && (m_payload.size() & 1)) m_payload.push_back('\0');
    if (size > 0) m_payload.insert(m_payload.end(), data, data + size);
    m_ends.push_back(quint32(m_payload.size()));
    m_kinds.push_back(kind);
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
    const size_t at = m_payload.size();
    m_payload.resize(at + size_t(n));
    char *d = m_payload.data() + at;
    for (qsizetype i = 0; i < n; ++i) d[i] = char(s[i]);
    m_ends.push_back(quint32(m_payload.size()));
    m_kinds.push_back(kAscii);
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
    const qsizetype n = qsizetype(m_ends.size());
    Row row;
    if (n == 0) {
        m_others.clear();
        return row;
    }
    const qsizetype payload = qsizetype(m_payload.size());
    const int width = payload < 0x100 ? 1 : payload < 0x10000 ? 2 : 4;
    const qsizetype header = headerSize(n, width);
    // The cells keep their even UTF-16 places when they begin at an even offset.
    const bool pad = header & 1;
    const qsizetype size = header + pad + payload;
    const qsizetype slot = (size + 3) & ~qsizetype(3);
    const bool own = !m_others.isEmpty() || n != m_names.size();
    Block *block;
    if (own) {
        block = Block::create(n == m_names.size() ? m_names : m_names.mid(0, n), quint32(slot));
        block->others = std::move(m_others);
        m_others = QList<QVariant>();
    } else {
        if (!m_block || m_block->capacity - m_block->used < slot) {
            if (m_block) Block::release(m_block);
            // Blocks grow with the result, so a short one wastes little.
            constexpr quint32 kMost = 64 * 1024;
            const quint32 capacity = quint32(qMax<qsizetype>(slot, qMin<qsizetype>(kMost, qsizetype(m_lastCapacity) * 2)));
            m_block = Block::create(m_names, capacity);
            m_lastCapacity = capacity;
        }
        block = m_block;
        block->refs.fetch_add(1, std::memory_order_relaxed);
    }
    row.m_block = block;
    row.m_at = block->used;
    block->used += quint32(slot);
    uchar *r = reinterpret_cast<uchar *>(block->records() + row.m_at);
    r[0] = uchar(width) | (pad ? kPadded : 0);
    std::memcpy(r + 1, m_kinds.data(), size_t(n));
    uchar *ends = r + 1 + n;
    for (qsizetype i = 0; i < n; ++i) {
        const quint32 e = m_ends[size_t(i)];
        if (width == 1) {
            ends[i] = uchar(e);
        } else if (width == 2) {
            ends[2 * i] = uchar(e);
            ends[2 * i + 1] = uchar(e >> 8);
        } else {
            std::memcpy(ends + 4 * i, &e, 4);
        }
    }
    if (pad) r[header] = 0;
    if (payload > 0) std::memcpy(r + header + pad, m_payload.data(), size_t(payload));
    m_payload.clear();
    m_ends.clear();
    m_kinds.clear();
    return row;
}

inline void Row::assign(const QStringList &names, const QList<QVariant> &values) {
    Builder b(names);
    for (const QVariant &v : values) b.addValue(v);
    *this = b.take();
}

using Rows = QList<Row>;
