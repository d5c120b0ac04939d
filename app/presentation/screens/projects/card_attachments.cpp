#include "presentation/screens/projects/card_attachments.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "core/utils/async.h"
#include "domain/models/board_time.h"
#include "platform/url_launcher.h"
#include "presentation/widgets/file_picker.h"

namespace CardAttachments {

QString folder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/kanban_attachments");
}

QFuture<QList<Attachment>> _pickAttachments(QWidget *parent, const MicrosClock &clock) {
    const MicrosClock now = clock ? clock : MicrosClock([] { return BoardTime::now().microsSinceEpoch(); });
    QFuture<std::optional<QStringList>> picked;
    try {
        picked = FilePicker::openFiles(parent, QString());
    } catch (...) {
        return async::ready(QList<Attachment>());
    }
    return async::recover(picked.then([now](const std::optional<QStringList> &paths) {
        QList<Attachment> out;
        if (!paths || paths->isEmpty()) return out;
        const QString dir = folder();
        if (!QDir().mkpath(dir)) return QList<Attachment>();
        for (const QString &path : *paths) {
            const QFileInfo source(path);
            if (!source.isFile()) return QList<Attachment>();
            qint64 micros = now();
            // Never over an earlier copy, even of a file picked in the same microsecond.
            QString target;
            do target = dir + QLatin1Char('/') + QString::number(micros++) + QLatin1Char('_') + source.fileName();
            while (QFileInfo::exists(target));
            if (!QFile::copy(path, target)) return QList<Attachment>();
            out << Attachment{source.fileName(), target, source.size()};
        }
        return out;
    }),
                          [](const std::exception &) { return QList<Attachment>(); });
}

QString _fmtBytes(qint64 bytes) {
    if (bytes <= 0) return {};
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1048576) return QString::number((bytes + 512) / 1024) + QStringLiteral(" KB");
    // Tenths of a MB, an exact half going up.
    const qint64 tenths = (bytes * 10 + 524288) / 1048576;
    return QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
}

QString _attachmentIcon(const QString &name) {
    struct Kind {
        QStringList endings;
        const char *icon;
    };
    static const QList<Kind> kinds = {
        {{".png", ".jpg", ".jpeg", ".gif", ".webp"}, "image_outlined"},
        {{".pdf"}, "picture_as_pdf_outlined"},
        {{".zip", ".rar", ".7z"}, "folder_zip_outlined"},
        {{".doc", ".docx"}, "description_outlined"},
        {{".xls", ".xlsx", ".csv"}, "table_chart_outlined"},
    };
    const QString lower = name.toLower();
    for (const Kind &k : kinds)
        for (const QString &e : k.endings)
            if (lower.endsWith(e)) return QString::fromLatin1(k.icon);
    return QStringLiteral("insert_drive_file_outlined");
}

bool isOpenable(const QString &path) {
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.isFile()) return false;
    const QString root = QFileInfo(folder()).canonicalFilePath();
    const QString resolved = file.canonicalFilePath();
    return !root.isEmpty() && !resolved.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

void _openAttachment(const QString &path) {
    if (!isOpenable(path)) return;
    try {
        (void)UrlLauncher::open(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
    } catch (...) {
        // The opener's outcome is not examined.
    }
}

} // namespace CardAttachments
