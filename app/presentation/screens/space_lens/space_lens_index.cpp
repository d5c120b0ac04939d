#include "presentation/screens/space_lens/space_lens_index.h"

#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/utils/log.h"
#include "core/utils/utf8.h"

namespace SpaceLens {

namespace {

struct LensCategoryRow {
    const char *label;
    std::initializer_list<const char *> extensions;
};

const std::array<LensCategoryRow, 7> kLensCategories = {{
    {"Video", {"mp4", "mov", "mkv", "avi", "webm", "m4v", "flv", "wmv", "mpg", "mpeg", "3gp"}},
    {"Audio", {"mp3", "wav", "flac", "aac", "m4a", "ogg", "wma", "aiff", "alac"}},
    {"Gambar", {"jpg", "jpeg", "png", "gif", "heic", "webp", "svg", "tiff", "tif", "bmp", "psd", "raw", "cr2", "nef", "ico"}},
    {"Arsip", {"zip", "tar", "gz", "tgz", "rar", "7z", "bz2", "xz", "dmg", "pkg", "iso", "jar"}},
    {"Dokumen", {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt", "md", "csv", "rtf", "pages", "numbers", "key", "epub"}},
    {"Code", {"dart", "js", "ts", "jsx", "tsx", "py", "java", "kt", "go", "rs", "c", "cpp", "cc", "h",
              "hpp", "cs", "rb", "php", "swift", "json", "yaml", "yml", "xml", "html", "css", "scss", "sql", "sh"}},
    {"Aplikasi/Biner", {"app", "exe", "bin", "so", "dylib", "a", "o", "framework", "dll", "apk", "ipa", "deb"}},
}};

const QString &lensOtherLabel() {
    static const QString label = QStringLiteral("Lainnya");
    return label;
}

// Extension to label; the first category listing an extension keeps it.
const QHash<QString, QString> &lensExtensions() {
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const LensCategoryRow &row : kLensCategories)
            for (const char *ext : row.extensions) {
                const QString key = QString::fromLatin1(ext);
                if (!t.contains(key)) t.insert(key, QString::fromLatin1(row.label));
            }
        return t;
    }();
    return table;
}

} // namespace

const std::array<QColor, 12> &palette() {
    static const std::array<QColor, 12> colors = {
        QColor(0x63, 0x66, 0xF1), QColor(0x8B, 0x5C, 0xF6), QColor(0xEC, 0x48, 0x99), QColor(0xF5, 0x9E, 0x0B),
        QColor(0x10, 0xB9, 0x81), QColor(0x06, 0xB6, 0xD4), QColor(0x3B, 0x82, 0xF6), QColor(0xEF, 0x44, 0x44),
        QColor(0x14, 0xB8, 0xA6), QColor(0xA8, 0x55, 0xF7), QColor(0x84, 0xCC, 0x16), QColor(0xF9, 0x73, 0x16),
    };
    return colors;
}

QColor othersGrey() { return QColor(0x6B, 0x72, 0x80); }

QColor paletteAt(qsizetype position) { return palette()[size_t(position % qsizetype(palette().size()))]; }

const QStringList &categoryLabels() {
    static const QStringList labels = [] {
        QStringList l;
        for (const LensCategoryRow &row : kLensCategories) l << QString::fromLatin1(row.label);
        l << lensOtherLabel();
        return l;
    }();
    return labels;
}

QString _categoryOf(const QString &path) {
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // A dot right after the slash only starts a hidden name (".bashrc").
    if (dot < slash + 2) return lensOtherLabel();
    return lensExtensions().value(path.mid(dot + 1).toLower(), lensOtherLabel());
}

QString _trimSlash(const QString &path) {
    if (path.size() <= 1) return path;
    return path.endsWith(QLatin1Char('/')) ? path.chopped(1) : path;
}

} // namespace SpaceLens

using SpaceLens::_trimSlash;

namespace {
constexpr qint64 kLensMaxKib = qint64(1) << 40;
} // namespace

void LensIndex::reset(const QString &rootPath) {
    folderSizes.clear();
    knownFolders.clear();
    largestFiles.clear();
    typeStats.clear();
    countedLines = 0;
    undecodedLines = 0;
    m_pending.clear();
    m_lastParent.clear();
    m_finished = false;
    root = _trimSlash(rootPath);
}

bool LensIndex::_indexCovers(const QString &path) const {
    if (!root) return false;
    const QString p = _trimSlash(path);
    if (p == *root) return true;
    if (*root == QLatin1String("/")) return p.startsWith(QLatin1Char('/'));
    return p.size() > root->size() && p.startsWith(*root) && p.at(root->size()) == QLatin1Char('/');
}

QString LensIndex::_relPath(const QString &path) const {
    if (!root) return path;
    const QString prefix = *root + QLatin1Char('/');
    return path.startsWith(prefix) ? path.mid(prefix.size()) : path;
}

LensIndex::Line LensIndex::takeLine(QByteArrayView line, QString *pathOut) {
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0) return Line::skipped;
    if (!utf8::isValid(line.data(), size_t(line.size()))) {
        ++undecodedLines;
        wfLog("SpaceLens") << "skipped a du line that is not UTF-8:" << line.first(std::min<qsizetype>(line.size(), 200)).toByteArray().toPercentEncoding("/");
        return Line::undecodable;
    }
    bool ok = false;
    const qint64 kib = line.first(tab).trimmed().toLongLong(&ok);
    // Up to an exbibyte a path: sums of any number of them stay far from overflowing.
    if (!ok || kib < 0 || kib > kLensMaxKib) return Line::skipped;
    const QString path = _trimSlash(QString::fromUtf8(line.sliced(tab + 1)).trimmed());
    // du names only paths below its root; another line is none of its own.
    if (!_indexCovers(path)) return Line::skipped;

    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0) {
        QString parent = slash == 0 && path != QLatin1String("/") ? QStringLiteral("/") : path.left(slash);
        // Neighbouring lines mostly share their parent: one set insert per run of them.
        if (!parent.isEmpty() && parent != m_lastParent) {
            knownFolders.insert(parent);
            m_lastParent = std::move(parent);
        }
    }
    const qint64 bytes = kib * 1024;
    if (knownFolders.contains(path)) {
        folderSizes.insert(path, bytes);
    } else {
        typeStats[SpaceLens::_categoryOf(path)].add(bytes);
        if (bytes >= SpaceLens::kLargestFrom) {
            auto entry = std::make_shared<_LensEntry>();
            entry->path = path;
            entry->name = path.mid(slash + 1);
            entry->size = bytes;
            entry->color = SpaceLens::palette()[0];
            largestFiles.append(std::move(entry));
            // Trimming early keeps memory flat on trees full of large files; the result is the same.
            if (largestFiles.size() >= 8 * SpaceLens::kLargestKept) keepLargest();
        }
    }
    ++countedLines;
    if (pathOut) *pathOut = path;
    return Line::counted;
}

void LensIndex::feed(QByteArrayView chunk, const std::function<void(const QString &path)> &onProgress) {
    qsizetype from = 0;
    QString path;
    auto handle = [&](QByteArrayView line) {
        if (takeLine(line, &path) == Line::counted && countedLines % SpaceLens::kProgressEvery == 0 && onProgress)
            onProgress(path);
    };
    while (from < chunk.size() && !m_finished) {
        const qsizetype end = chunk.indexOf('\n', from);
        if (end < 0) {
            m_pending.append(chunk.sliced(from));
            return;
        }
        if (m_pending.isEmpty()) {
            handle(chunk.sliced(from, end - from));
        } else {
            m_pending.append(chunk.sliced(from, end - from));
            handle(m_pending);
            m_pending.clear();
        }
        from = end + 1;
    }
}

void LensIndex::finish() {
    if (m_finished) return;
    m_finished = true;
    if (!m_pending.isEmpty()) {
        const QByteArray last = std::exchange(m_pending, {});
        takeLine(last);
    }
    keepLargest();
}

void LensIndex::keepLargest() {
    std::stable_sort(largestFiles.begin(), largestFiles.end(),
                     [](const LensEntryPtr &a, const LensEntryPtr &b) { return a->size > b->size; });
    if (largestFiles.size() > SpaceLens::kLargestKept) largestFiles.resize(SpaceLens::kLargestKept);
}

std::optional<qint64> LensIndex::folderSize(const QString &path) const {
    const auto it = folderSizes.constFind(_trimSlash(path));
    if (it == folderSizes.constEnd()) return std::nullopt;
    return *it;
}

_ScanResult LensIndex::levelOf(const QString &folder, QList<LensChild> children) const {
    QList<LensEntryPtr> all;
    all.reserve(children.size());
    qint64 sum = 0;
    for (LensChild &child : children) {
        const QString name = child.path.section(QLatin1Char('/'), -1);
        if (name.isEmpty()) continue;
        auto e = std::make_shared<_LensEntry>();
        e->path = std::move(child.path);
        e->name = name;
        e->isDir = child.isDir;
        e->size = child.isDir ? folderSize(e->path).value_or(0) : child.size;
        sum += e->size;
        all.append(std::move(e));
    }
    std::sort(all.begin(), all.end(), [](const LensEntryPtr &a, const LensEntryPtr &b) { return a->size > b->size; });

    _ScanResult result;
    result.total = folderSize(folder).value_or(sum);
    if (all.size() <= SpaceLens::kLevelRows) {
        result.entries = std::move(all);
    } else {
        result.entries = all.first(SpaceLens::kLevelRows);
        qint64 rest = 0;
        for (qsizetype i = SpaceLens::kLevelRows; i < all.size(); ++i) rest += all[i]->size;
        if (rest > 0) {
            auto other = std::make_shared<_LensEntry>();
            other->name = AppStrings::of(QStringLiteral("splens_others")) + QStringLiteral(" (") +
                          QString::number(all.size() - SpaceLens::kLevelRows) + QStringLiteral(" item)");
            other->size = rest;
            other->isOther = true;
            result.entries.append(std::move(other));
        }
    }
    for (qsizetype i = 0; i < result.entries.size(); ++i)
        result.entries[i]->color = result.entries[i]->isOther ? SpaceLens::othersGrey() : SpaceLens::paletteAt(i);
    return result;
}
