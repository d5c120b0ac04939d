#include "presentation/screens/sftp_manager/remote_panel_model.h"

#include "domain/services/sftp/remote_entry_source.h"

namespace RemotePanel {

QString sizeColumn(const SftpEntry &e) { return FilePanelModel::sizeColumn(RemoteEntrySource::fromSftp(e, e.name)); }

QString dateColumn(const SftpEntry &e) { return FilePanelModel::dateColumn(RemoteEntrySource::fromSftp(e, e.name)); }

QString fileIcon(const QString &name) {
    static const FilePanelModel::IconTable table = {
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
    return FilePanelModel::iconByExtension(name, table);
}

QString fullPath(const QString &folder, const QString &name) { return FilePathRule().child(folder, name); }

QString parentOf(const QString &folder) { return FilePathRule().parent(folder); }

QString parentLabel(const QString &folder) {
    const QStringList pieces = parentOf(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringLiteral("/") : pieces.last() + QLatin1Char('/');
}

} // namespace RemotePanel
