#pragma once
// The disk-usage explorer's measuring rules, without a process or a widget: the deep index that
// one `du -ak ROOT` run fills, and the level (a folder's direct children) sized from it.
//
// Contract:
// - du prints "KiB<TAB>path" per line, a folder after its contents. A path that another line
//   names as its parent is a folder: its size goes into `folderSizes`. Any other line is a file
//   or an empty folder: its bytes go to its category's `_TypeStat`, and from 1 MiB it becomes a
//   candidate of the largest files (200 kept, largest first, once `finish` has run).
// - Lines are decoded one at a time: a line that is not UTF-8 is skipped (one debug line) and
//   the index goes on; du has already added its bytes to the parent folders' sizes. Lines
//   without a tab, with the tab first, with a size that is not a whole number of KiB (negative,
//   or above an exbibyte) or with a path outside the root are skipped.
// - Entries are shared objects: a highlight compares them by identity, so a level and the
//   largest-files list hand out the same objects every time they are read.
// - Nothing here fails or raises; everything runs on the caller's thread.
#include <QByteArray>
#include <QByteArrayView>
#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

// One row of a level or of the largest-files list.
struct _LensEntry {
    QString path; // absolute; empty for the "others" row
    QString name; // last path component, or the "others" row's label
    qint64 size = 0;
    bool isDir = false;
    bool isOther = false;
    QColor color; // the palette's first colour until a level assigns one
};
using LensEntryPtr = std::shared_ptr<_LensEntry>;

// One built level: largest first, at most 41 entries; `total` is the folder's size.
struct _ScanResult {
    QList<LensEntryPtr> entries;
    qint64 total = 0;
};

// One file category's totals.
struct _TypeStat {
    qint64 bytes = 0;
    qint64 count = 0;
    void add(qint64 b) {
        bytes += b;
        ++count;
    }
};

namespace SpaceLens {

inline constexpr int kLevelRows = 40;
inline constexpr int kLargestKept = 200;
inline constexpr qint64 kLargestFrom = 1048576;
inline constexpr int kProgressEvery = 200;

// The twelve level colours by position, and the grey of the "others" row.
const std::array<QColor, 12> &palette();
QColor othersGrey();
QColor paletteAt(qsizetype position);

// The eight category labels in table order ("Lainnya" last).
const QStringList &categoryLabels();
QString _categoryOf(const QString &path);
QString _trimSlash(const QString &path);

} // namespace SpaceLens

// A child of a listed folder, as the level is built from it.
struct LensChild {
    QString path;
    bool isDir = false;
    qint64 size = 0; // a file's length; ignored for folders, which the index sizes
};

class LensIndex {
public:
    // Empties everything and roots the index at the trimmed root.
    void reset(const QString &root);

    bool _indexCovers(const QString &path) const;
    QString _relPath(const QString &path) const;

    enum class Line { counted, skipped, undecodable };
    // One line of du's output without its line break; `path` gets a counted line's path.
    Line takeLine(QByteArrayView line, QString *path = nullptr);
    // Output as it arrives, cut anywhere; a piece of a line waits for its end. `onProgress` runs
    // with the line's path on every 200th counted line.
    void feed(QByteArrayView chunk, const std::function<void(const QString &path)> &onProgress = {});
    // The end of the output: a last line without a line break, then the largest files kept.
    // Output fed afterwards (a stop called from the progress callback, mid-chunk) is ignored.
    void finish();

    std::optional<qint64> folderSize(const QString &path) const;
    // The level of `folder` from its listed children.
    _ScanResult levelOf(const QString &folder, QList<LensChild> children) const;

    std::optional<QString> root;
    QHash<QString, qint64> folderSizes;
    QSet<QString> knownFolders;
    QList<LensEntryPtr> largestFiles;
    QMap<QString, _TypeStat> typeStats;
    qint64 countedLines = 0;
    qint64 undecodedLines = 0;

private:
    void keepLargest();
    QByteArray m_pending;
    QString m_lastParent;
    bool m_finished = false;
};
