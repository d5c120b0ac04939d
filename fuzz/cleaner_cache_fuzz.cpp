// The cleaner reads back its scan cache, a file of any age whose paths it may delete for good,
// and the output of find and du. The invariants: no loaded item path lies outside home (after
// "." and ".." parts are removed), a refused file changes nothing, and the per-line decoding
// keeps every line that is UTF-8 and nothing else.
#include <QDir>

#include "core/utils/utf8.h"
#include "domain/services/cleaner/category.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "domain/services/cleaner/scanner_service.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = fuzz::bytesOf(data, size);
    static const QString home = QStringLiteral("/home/fuzz");
    QList<Category> list = buildCatalog();
    QDateTime lastScan;
    const auto result = CleanerScanCache::fromBytes(bytes, list, home, &lastScan);
    for (const Category &c : list) {
        if (result == CleanerScanCache::Load::unchanged) fuzz::require(!c.scanned && c.items.isEmpty() && c.totalSize == 0);
        for (const CleanItem &item : c.items) {
            const QString clean = QDir::cleanPath(item.path);
            fuzz::require(clean.startsWith(home + QLatin1Char('/')) && clean.size() > home.size() + 1);
            fuzz::require(!item.selected);
        }
    }
    fuzz::require(lastScan.isValid() == (result == CleanerScanCache::Load::loaded));

    int skipped = 0;
    const QStringList lines = ScannerService::decodeLines(bytes, &skipped);
    fuzz::require(bytes.isEmpty() ? lines.isEmpty() : lines.size() + skipped == bytes.count('\n') + 1);
    for (const QString &line : lines) {
        fuzz::require(!line.contains(QLatin1Char('\n')));
        const QByteArray back = line.toUtf8();
        fuzz::require(utf8::isValid(back.constData(), size_t(back.size())));
    }
    return 0;
}
