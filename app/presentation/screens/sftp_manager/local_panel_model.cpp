#include "presentation/screens/sftp_manager/local_panel_model.h"

#include "presentation/widgets/file_panel_model.h"

namespace LocalPanel {

QString rootDir(const QString &user, const QString &home, const std::function<bool(const QString &)> &exists) {
    if (!user.isEmpty() && exists(QStringLiteral("/Users/") + user)) return QStringLiteral("/Users/") + user;
    return home.isEmpty() ? QStringLiteral("/") : home;
}

QList<Entry> sorted(QList<Entry> entries) {
    return FilePanelModel::sorted(std::move(entries), FilePanelModel::SortOrder::hiddenLastCaseless);
}

QList<Entry> list(const QString &folder) { return sorted(LocalEntrySource::read(folder)); }

bool isAccessFailure(const QString &text) {
    return text.contains(QLatin1String("errno = 1)")) || text.contains(QLatin1String("errno = 1:")) ||
           text.contains(QLatin1String("errno = 13")) || text.contains(QLatin1String("Operation not permitted")) ||
           text.contains(QLatin1String("Permission denied")) || text.contains(QLatin1String("PathAccessException"));
}

QStringList dragPaths(const QList<Entry> &entries, int index, const QStringList &selected) {
    if (index < 0 || index >= entries.size()) return {};
    const QString &p = entries[index].path;
    if (!selected.isEmpty() && selected.contains(p)) return selected;
    return {p};
}

bool invalidName(const QString &name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0));
}

QString sizeColumn(const Entry &e) { return FilePanelModel::sizeColumn(e); }

} // namespace LocalPanel
