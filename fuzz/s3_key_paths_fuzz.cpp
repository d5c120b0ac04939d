// The download path rule: the input's lines are an object key, a listing prefix and a local
// root under a scratch folder whose "root/out" is a link to the folder beside "root". Every
// accepted path, its folders made and resolved, lies inside the root.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "domain/services/s3/s3_key_paths.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QStringList lines = fuzz::textOf(data, size).split(QLatin1Char('\n'));
    const QString key = lines.value(0), prefix = lines.value(1);
    const QString base = fuzz::scratchFile("base");
    static const QString top = [&] {
        QDir().mkpath(base + QStringLiteral("/root"));
        QDir().mkpath(base + QStringLiteral("/outside"));
        QFile::link(base + QStringLiteral("/outside"), base + QStringLiteral("/root/out"));
        return QFileInfo(base + QStringLiteral("/root")).canonicalFilePath();
    }();
    QString root = base + QStringLiteral("/root");
    if (!lines.value(2).isEmpty()) root += QLatin1Char('/') + lines.value(2).left(64);
    // Only roots that are, resolved, inside the scratch root (never the link's target).
    if (!QDir::cleanPath(root).startsWith(base + QStringLiteral("/root")) || !QDir().mkpath(root)) return 0;
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot != top && !canonicalRoot.startsWith(top + QLatin1Char('/'))) return 0;
    const auto target = S3KeyPaths::downloadTarget(key, prefix, root);
    if (!target) return 0;
    const QFileInfo file(*target);
    fuzz::require(!file.fileName().isEmpty() && file.fileName() != QStringLiteral(".."));
    if (!QDir().mkpath(file.absolutePath())) return 0; // a name the file system refuses
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    fuzz::require(!folder.isEmpty());
    fuzz::require(folder == canonicalRoot || folder.startsWith(canonicalRoot + QLatin1Char('/')));
    return 0;
}
