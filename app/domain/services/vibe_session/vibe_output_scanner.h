#pragma once
// How a vibe session reads its remote tool's output: the local web address its development
// server announces, and the folder change typed before the tool starts. Plain functions, so the
// fuzz target drives exactly what the session does.
#include <QString>
#include <optional>

namespace VibeOutput {

// The first "http://localhost[:port][/path]" (or 127.0.0.1, letter case ignored) wholly inside
// `piece`, as the address the preview opens: the host written "localhost", the port when its
// digits make a whole number, the path up to white space or ESC. https and other hosts do not
// count. With `customUrl` (not blank), a match gives that address instead.
std::optional<QString> detectAddress(const QString &piece, const std::optional<QString> &customUrl = std::nullopt);

// Detection once per session: the first piece with an address, while auto-open is on, gives
// it; every later piece gives none.
class VibePreviewDetector {
public:
    std::optional<QString> take(const QString &piece, bool autoOpen, const std::optional<QString> &customUrl);
    bool hasDetected() const { return m_detected; }

private:
    bool m_detected = false;
};

// The line that enters `path` (trimmed, not empty) in a POSIX shell, CR-ended: "cd " and the
// path as one single-quoted word, so the shell runs nothing inside it; a leading "~/" (or a
// path of "~") stays bare so the shell still finds the home folder.
QString folderChange(const QString &path);

} // namespace VibeOutput
