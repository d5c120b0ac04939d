// A vibe session's remote output: raw bytes cut into chunks at points taken from the input, on
// standard output or error, through the streaming UTF-8 decoding and the preview detection the
// session runs on every piece. At most one address comes out per session, and it is an http
// address of localhost, or the custom address when the profile has one.
#include <QRegularExpression>

#include "domain/services/terminal/terminal_stream_decoder.h"
#include "domain/services/vibe_session/vibe_output_scanner.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const bool autoOpen = (selector & 1) == 0;
    const std::optional<QString> custom =
        (selector & 2) ? std::optional<QString>(QStringLiteral("  https://dev.example/app  ")) : std::nullopt;
    // The next bytes give the chunk lengths, until a zero.
    QList<int> cuts;
    while (size > 0 && cuts.size() < 16) {
        const uint8_t n = *data++;
        --size;
        if (n == 0) break;
        cuts << n;
    }
    const QByteArray bytes = fuzz::bytesOf(data, size);
    TerminalStreamDecoder decoder;
    VibeOutput::VibePreviewDetector detector;
    static const QRegularExpression local(QStringLiteral("^http://localhost(:\\d+)?(/[^\\s\\x1b]*)?$"));
    int found = 0;
    qsizetype at = 0;
    int cut = 0;
    while (at < bytes.size()) {
        const int len = cuts.isEmpty() ? int(bytes.size()) : cuts.at(cut++ % cuts.size());
        const bool err = (selector & 4) && (cut % 2 == 0);
        const QString piece = decoder.decode(bytes.mid(at, len), err);
        at += len;
        if (const auto address = detector.take(piece, autoOpen, custom)) {
            ++found;
            fuzz::require(autoOpen);
            fuzz::require(custom ? *address == custom->trimmed() : local.match(*address).hasMatch());
        }
    }
    fuzz::require(found <= 1);
    fuzz::require(detector.hasDetected() == (found == 1));
    return 0;
}
