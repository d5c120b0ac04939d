#pragma once
// A result row: column name -> value, in result-column order. Values are QString text,
// a null QVariant for an absent (NULL) value, QByteArray for raw binary, or decoded JSON
// values (numbers, bools, QVariantList, QVariantMap) where a session says so.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class Row {
public:
    Row() = default;
    Row(std::initializer_list<QPair<QString, QVariant>> init) {
        for (const auto &p : init) set(p.first, p.second);
    }

    // Setting an existing column replaces its value and keeps its position.
    void set(const QString &column, const QVariant &value) {
        for (auto &e : m_entries)
            if (e.first == column) {
                e.second = value;
                return;
            }
        m_entries.append({column, value});
    }
    // For result readers that know their column names are distinct: no lookup, no check.
    void append(const QString &column, const QVariant &value) { m_entries.append({column, value}); }
    void reserve(int columns) { m_entries.reserve(columns); }
    bool contains(const QString &column) const { return indexOf(column) >= 0; }
    QVariant value(const QString &column) const {
        const int i = indexOf(column);
        return i < 0 ? QVariant() : m_entries[i].second;
    }
    // Text of a value; absent and null give an empty text.
    QString text(const QString &column) const { return value(column).toString(); }
    // Text of a value; absent and null give the fallback.
    QString textOr(const QString &column, const QString &fallback = QString()) const {
        return isNull(column) ? fallback : text(column);
    }
    bool isNull(const QString &column) const {
        const QVariant v = value(column);
        return !v.isValid() || v.isNull();
    }
    void remove(const QString &column) {
        const int i = indexOf(column);
        if (i >= 0) m_entries.removeAt(i);
    }
    QStringList columns() const {
        QStringList out;
        for (const auto &e : m_entries) out << e.first;
        return out;
    }
    const QList<QPair<QString, QVariant>> &entries() const { return m_entries; }
    int size() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool operator==(const Row &o) const { return m_entries == o.m_entries; }

private:
    int indexOf(const QString &column) const {
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_entries[i].first == column) return i;
        return -1;
    }
    QList<QPair<QString, QVariant>> m_entries;
};

using Rows = QList<Row>;
