#pragma once
// The rules of a file panel without a widget: the order of a listing, the row texts, the
// selection with its anchor and focus mark, and type-ahead. FilePanel draws what these decide;
// the SFTP manager's local and remote panels share them.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/files/file_entry_source.h"

namespace FilePanelModel {

enum class SortOrder {
    byCodeUnit,         // folders first, then names code unit by code unit ("B" before "a")
    hiddenLastCaseless, // folders first, hidden names after the others of their kind, lower-cased names
};
QList<FileEntry> sorted(QList<FileEntry> entries, SortOrder order);

// "1023 B", "1.0 KB", "1.5 MB", "1.0 GB": one decimal, 1 KB = 1024 bytes.
QString fmtSize(quint64 bytes);
// Local time "YYYY-MM-DD HH:MM".
QString fmtDate(qint64 seconds);
// The size column: "<DIR>" for a folder, empty without a size.
QString sizeColumn(const FileEntry &e);
// The date column: empty without a time.
QString dateColumn(const FileEntry &e);
// The Material icon of a file by the lower-cased text after its last ".", from `table`;
// "insert_drive_file" for anything else. Each view has its own table.
using IconTable = QList<QPair<QStringList, const char *>>;
QString iconByExtension(const QString &name, const IconTable &table);
// Offset that puts a row a third of the way down the view, clamped to [0, maxOffset].
int typeAheadOffset(int row, int rowHeight, int viewHeight, int maxOffset);

enum Modifier { NoModifier = 0, ShiftModifier = 1, CommandModifier = 2 };

// Selection of a listing by keys (names or paths); the anchor and the focus mark refer to the
// current entries.
class Selection {
public:
    // A new listing: keys stay selected, an anchor outside the listing is dropped.
    void setNames(const QStringList &names);
    const QStringList &names() const { return m_names; }

    void click(int index, int modifiers);
    void rangeSelect(int index);
    void selectAll();
    void clear();
    void setFocus(int index); // type-ahead: focus mark and anchor, selection unchanged

    const QStringList &selected() const { return m_selected; } // in the order added
    bool isSelected(const QString &name) const { return m_selected.contains(name); }
    bool isSelecting() const { return !m_selected.isEmpty(); }
    std::optional<QString> focused() const { return m_focused; }
    std::optional<int> anchor() const { return m_anchor; }
    bool selectMode() const { return m_selectMode; }

private:
    QStringList m_names;
    QStringList m_selected;
    std::optional<QString> m_focused;
    std::optional<int> m_anchor;
    bool m_selectMode = false;
};

// Letters typed within 800 ms of each other make one prefix.
class TypeAhead {
public:
    static constexpr int kResetMs = 800;
    // The index of the entry the typed key jumps to, or none. nowMs: a monotonic clock.
    std::optional<int> type(QChar c, qint64 nowMs, const QStringList &names);
    const QString &buffer() const { return m_buffer; }
    void reset() { m_buffer.clear(); }

private:
    QString m_buffer;
    qint64 m_last = 0;
};

} // namespace FilePanelModel
