// Text typed or pasted into the vibe session form and the profiles a card turns into an ssh
// line: the forward-port reader, the preview-address repair, the folder dialog's paths and the
// shell quoting. Ports stay in range, a repaired address keeps a scheme, and a quoted word reads
// back as the text it quotes.
#include "fuzz_input.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"

namespace {
// What a POSIX shell makes of one word built by shellWord: plain characters, or single-quoted
// runs joined by backslash-escaped quotes.
std::optional<QString> vibeFuzzUnquote(const QString &word) {
    QString out;
    qsizetype i = 0;
    while (i < word.size()) {
        const QChar c = word.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = word.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0) return std::nullopt;
            out += word.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= word.size()) return std::nullopt;
            out += word.at(i + 1);
            i += 2;
        } else {
            static const QString plain = QStringLiteral("@%+=:,./-_");
            if (!c.isLetterOrNumber() && !plain.contains(c)) return std::nullopt;
            out += c;
            ++i;
        }
    }
    return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = fuzz::textOf(data, size);
    for (int port : VibeForm::parsePorts(text)) fuzz::require(port >= 1 && port <= 65535);
    if (const auto address = VibeForm::previewAddress(text)) {
        fuzz::require(!address->isEmpty());
        fuzz::require(address->contains(QStringLiteral("://")));
    }
    const QString word = VibeList::shellWord(text);
    const auto back = vibeFuzzUnquote(word);
    fuzz::require(back && *back == text);

    // An absolute path's parent is absolute and shorter, down to "/".
    if (text.startsWith(QLatin1Char('/'))) {
        const QString up = VibePickers::parentPath(text);
        fuzz::require(up.startsWith(QLatin1Char('/')));
        fuzz::require(up == QLatin1String("/") || up.size() < text.size());
    }

    VibeSessionProfile profile;
    profile.projectPath = text;
    profile.aiProvider = VibeAiProvider::custom;
    profile.customCommand = QStringLiteral("pwd");
    SshProfile host;
    host.username = text.left(8);
    host.host = QStringLiteral("vps.example");
    const QString line = VibeList::buildSshCommand(profile, host);
    fuzz::require(line.startsWith(QStringLiteral("ssh -t ")));
    // The remote command is the last word and reads back whole.
    const QString remote = VibeList::shellWord(QStringLiteral("cd ") + (text.isEmpty() ? QStringLiteral("~") : word) + QStringLiteral(" && pwd"));
    fuzz::require(line.endsWith(QLatin1Char(' ') + remote));
    return 0;
}
