// The deploy console over any server output: the chunk's lines keep no colour sequence and no
// blank line, each line is a piece of the chunk, and every line gets one of the five colours.
#include <QColor>
#include <QRegularExpression>
#include <QSet>

#include "domain/services/deploy/deploy_console_text.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using namespace DeployConsoleText;
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString chunk = fuzz::textOrUtf16Of(selector, data, size);
    static const QSet<QRgb> colours{QColor(0xFF7B72).rgb(), QColor(0x7EE787).rgb(), QColor(0xE3B341).rgb(), QColor(0x79C0FF).rgb(),
                                    QColor(0xC9D1D9).rgb()};
    static const QRegularExpression sgr(QStringLiteral("\\x1b\\[[0-9;]*m"));

    const QStringList lines = chunkLines(chunk);
    for (const QString &line : lines) {
        fuzz::require(!line.trimmed().isEmpty());
        fuzz::require(!line.contains(u'\n'));
        fuzz::require(!sgr.match(line).hasMatch());
        fuzz::require(stripSgr(line) == line);
        fuzz::require(colours.contains(logColor(line).rgb()));
    }
    fuzz::require(lines.size() <= chunk.count(u'\n') + 1);
    fuzz::require(!sgr.match(stripSgr(chunk)).hasMatch());
    fuzz::require(colours.contains(logColor(chunk).rgb()));
    (void)mask(chunk);
    return 0;
}
