#include "presentation/screens/sftp_manager/remote_panel_model.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>

#include "domain/services/sftp/remote_entries.h"

namespace RemotePanel {

QString fmtSize(quint64 n) { return RemoteEntries::fmtSize(n, true); }

QString fmtDate(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString sizeColumn(const SftpEntry &e) {
    if (e.isDirectory()) return QStringLiteral("<DIR>");
    const quint64 size = e.attrs.size.value_or(0);
    return size < 1 ? QString() : fmtSize(size);
}

QString dateColumn(const SftpEntry &e) { return e.attrs.mtime ? fmtDate(*e.attrs.mtime) : QString(); }

QString fileIcon(const QString &name) {
    const QString ext = name.split(QLatin1Char('.')).last().toLower();
    static const QList<QPair<QStringList, const char *>> table = {
        {{"dart", "go", "py", "js", "ts", "php", "java", "kt", "swift", "rs"}, "code"},
        {{"json"}, "data_object"},
        {{"html", "htm"}, "html"},
        {{"md"}, "article"},
        {{"txt"}, "text_snippet"},
        {{"log"}, "list_alt"},
        {{"sh", "bash"}, "terminal"},
        {{"png", "jpg", "jpeg", "webp", "gif"}, "image"},
        {{"pdf"}, "picture_as_pdf"},
        {{"zip", "tar", "gz", "rar"}, "folder_zip"},
        {{"env", "ini", "conf", "yaml", "yml"}, "settings"},
    };
    for (const auto &[exts, icon] : table)
        if (exts.contains(ext)) return QString::fromLatin1(icon);
    return QStringLiteral("insert_drive_file");
}

QString fullPath(const QString &folder, const QString &name) {
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

QString parentOf(const QString &folder) {
    QStringList pieces = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!pieces.isEmpty()) pieces.removeLast();
    return QLatin1Char('/') + pieces.join(QLatin1Char('/'));
}

QString parentLabel(const QString &folder) {
    const QStringList pieces = parentOf(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("/") : pieces.last() + QLatin1Char('/');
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

} // namespace RemotePanel
