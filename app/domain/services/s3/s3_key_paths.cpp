#include "domain/services/s3/s3_key_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {
// The canonical form of a path that may not exist yet: its deepest existing ancestor resolved,
// the rest appended.
QString s3CanonicalOf(const QString &path) {
    QString existing = QDir::cleanPath(path);
    QStringList rest;
    while (!existing.isEmpty() && !QFileInfo::exists(existing)) {
        const int cut = existing.lastIndexOf(QLatin1Char('/'));
        if (cut < 0) return QDir::cleanPath(path);
        rest.prepend(existing.mid(cut + 1));
        existing = cut == 0 ? QStringLiteral("/") : existing.left(cut);
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    if (canonical.isEmpty()) canonical = existing;
    for (const QString &part : rest) canonical += QLatin1Char('/') + part;
    return QDir::cleanPath(canonical);
}
} // namespace

QString S3KeyPaths::relativePath(const QString &key, const QString &prefix) {
    if (key.startsWith(prefix)) return key.mid(prefix.size());
    return key.section(QLatin1Char('/'), -1);
}

bool S3KeyPaths::insideRoot(const QString &path, const QString &root) {
    const QString base = s3CanonicalOf(root);
    const QString target = s3CanonicalOf(path);
    const QString inside = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    return target.startsWith(inside) && target.size() > inside.size();
}

std::optional<QString> S3KeyPaths::downloadTarget(const QString &key, const QString &prefix, const QString &root) {
    const QString rel = relativePath(key, prefix);
    if (rel.isEmpty() || rel.startsWith(QLatin1Char('/')) || rel.endsWith(QLatin1Char('/')) || rel.contains(QChar(0)))
        return std::nullopt;
    if (rel.split(QLatin1Char('/')).contains(QStringLiteral(".."))) return std::nullopt;
    if (root.isEmpty()) return std::nullopt;
    const QString joined = QDir(root).filePath(rel);
    if (!insideRoot(joined, root)) return std::nullopt;
    return QDir::toNativeSeparators(QDir::cleanPath(joined));
}
