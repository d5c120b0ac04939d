#pragma once
// The remote panel's rules without a widget: sorting a listing, the row texts and icons, paths,
// and the selection with its anchor, focus mark and type-ahead.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/services/ssh/sftp_packet.h"

namespace RemotePanel {

// "1023 B", "1.0 KB", "1.5 MB", "1.0 GB": one decimal, 1 KB = 1024 bytes.
QString fmtSize(quint64 bytes);
// Local time "YYYY-MM-DD HH:MM".
QString fmtDate(qint64 seconds);
// The size column: "<DIR>" for a folder, empty below 1 byte.
QString sizeColumn(const SftpEntry &e);
// The date column: empty without a time.
QString dateColumn(const SftpEntry &e);
// The Material icon name of a file by the last piece after ".".
QString fileIcon(const QString &name);
// "/" + name at the root, else folder + "/" + name.
QString fullPath(const QString &folder, const QString &name);
// The folder above: the pieces less the last one, "/" when none are left.
QString parentOf(const QString &folder);
// The destination of a move up as the notice names it: "srv/", or "/" for the root.
QString parentLabel(const QString &folder);
// Offset that puts a row a third of the way down the view, clamped to [0, maxOffset].
int typeAheadOffset(int row, int rowHeight, int viewHeight, int maxOffset);

enum Modifier { NoModifier = 0, ShiftModifier = 1, CommandModifier = 2 };

// Selection of a listing by names; the anchor and the focus mark refer to the current entries.
class Selection {
public:
    // A new listing: names stay selected, an anchor outside the listing is dropped.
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

} // namespace RemotePanel
