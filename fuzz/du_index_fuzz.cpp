// The disk-usage index reads du's output, whose paths are anyone's file names. The input is
// that output, cut into the pieces it arrives in wherever a NUL byte stands (no path holds
// one), fed to the index under a fixed root; then the root's level is sized from the index.
// The invariants: the largest-files list ends with at most 200 entries of at least 1 MiB,
// largest first, all below the root; a level holds at most 41 rows, largest first.
#include "fuzz_input.h"
#include "presentation/screens/space_lens/space_lens_index.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    LensIndex index;
    index.reset(QStringLiteral("/r/"));
    for (const QByteArray &piece : bytes.split('\0')) index.feed(piece, [](const QString &) {});
    index.finish();

    fuzz::require(index.largestFiles.size() <= 200);
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const LensEntryPtr &e : index.largestFiles) {
        fuzz::require(e->size >= 1048576 && e->size <= previous);
        fuzz::require(index._indexCovers(e->path) && !e->isDir);
        previous = e->size;
    }

    // The root's children as the index knows them, and a file beside them.
    QList<LensChild> children;
    for (auto it = index.folderSizes.cbegin(); it != index.folderSizes.cend(); ++it)
        if (it.key().startsWith(QLatin1String("/r/")) && !it.key().mid(3).contains(QLatin1Char('/')))
            children.append({it.key(), true, 0});
    children.append({QStringLiteral("/r/file"), false, 7});
    const _ScanResult level = index.levelOf(QStringLiteral("/r"), children);
    fuzz::require(level.entries.size() <= 41);
    for (qsizetype i = 0; i < level.entries.size(); ++i) {
        const _LensEntry &e = *level.entries[i];
        fuzz::require(e.size >= 0);
        if (i > 0 && !e.isOther) fuzz::require(e.size <= level.entries[i - 1]->size);
        if (e.isDir) fuzz::require(e.size == index.folderSize(e.path).value_or(0));
    }
    if (const auto rootSize = index.folderSize(QStringLiteral("/r"))) fuzz::require(level.total == *rootSize);
    return 0;
}
