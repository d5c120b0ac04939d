#include "presentation/widgets/file_panel_model.h"

#include <QDateTime>
#include <algorithm>

#include "domain/services/sftp/remote_entries.h"

namespace FilePanelModel {

QList<FileEntry> sorted(QList<FileEntry> entries, SortOrder order) {
    std::stable_sort(entries.begin(), entries.end(), [order](const FileEntry &a, const FileEntry &b) {
        if (a.isDir != b.isDir) return a.isDir;
        if (order == SortOrder::byCodeUnit) return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
        const bool ha = a.name.startsWith(QLatin1Char('.')), hb = b.name.startsWith(QLatin1Char('.'));
        if (ha != hb) return !ha;
        return a.name.toLower() < b.name.toLower();
    });
    return entries;
}

QString fmtSize(quint64 n) { return RemoteEntries::fmtSize(n, true); }

QString fmtDate(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString sizeColumn(const FileEntry &e) {
    if (e.isDir) return QStringLiteral("<DIR>");
    return e.size < 0 ? QString() : fmtSize(quint64(e.size));
}

QString dateColumn(const FileEntry &e) { return e.modified ? fmtDate(*e.modified) : QString(); }

QString iconByExtension(const QString &name, const IconTable &table) {
    const QString ext = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    for (const auto &[exts, icon] : table)
        if (exts.contains(ext)) return QString::fromLatin1(icon);
    return QStringLiteral("insert_drive_file");
}

int typeAheadOffset(int row, int rowHeight, int viewHeight, int maxOffset) {
    return std::clamp(row * rowHeight - viewHeight / 3, 0, std::max(0, maxOffset));
}

void Selection::setNames(const QStringList &names) {
    m_names = names;
    if (m_anchor && *m_anchor >= m_names.size()) m_anchor.reset();
}

void Selection::click(int index, int modifiers) {
    if (index < 0 || index >= m_names.size()) return;
    const QString &name = m_names[index];
    if ((modifiers & ShiftModifier) && m_anchor) {
        rangeSelect(index);
        return;
    }
    if (modifiers & CommandModifier) {
        if (m_selected.removeOne(name)) {
            if (m_selected.isEmpty()) m_anchor.reset();
        } else {
            m_selected.append(name);
            m_anchor = index;
        }
        return;
    }
    m_selected = {name};
    m_anchor = index;
    m_focused = name;
}

void Selection::rangeSelect(int index) {
    if (!m_anchor || index < 0 || index >= m_names.size() || *m_anchor >= m_names.size()) return;
    const int from = std::min(*m_anchor, index), to = std::max(*m_anchor, index);
    for (int i = from; i <= to; ++i)
        if (!m_selected.contains(m_names[i])) m_selected.append(m_names[i]);
    m_anchor = index;
}

void Selection::selectAll() {
    if (m_names.isEmpty()) return;
    m_selected = m_names;
    m_selectMode = true;
    m_anchor = int(m_names.size()) - 1;
    m_focused.reset();
}

void Selection::clear() {
    m_selected.clear();
    m_focused.reset();
    m_anchor.reset();
    m_selectMode = false;
}

void Selection::setFocus(int index) {
    if (index < 0 || index >= m_names.size()) return;
    m_focused = m_names[index];
    m_anchor = index;
}

std::optional<int> TypeAhead::type(QChar c, qint64 nowMs, const QStringList &names) {
    if (nowMs - m_last >= kResetMs) m_buffer.clear();
    m_last = nowMs;
    const QString letter = QString(c).toLower();
    m_buffer += letter;
    auto find = [&](const QString &prefix) -> std::optional<int> {
        for (int i = 0; i < names.size(); ++i)
            if (names[i].toLower().startsWith(prefix)) return i;
        return std::nullopt;
    };
    auto hit = find(m_buffer);
    if (!hit && m_buffer.size() > 1) {
        m_buffer = letter;
        hit = find(m_buffer);
    }
    return hit;
}

} // namespace FilePanelModel
