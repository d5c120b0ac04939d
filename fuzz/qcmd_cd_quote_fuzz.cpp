// The quick command line over any folder name and command: the part before " && " is "cd" and
// exactly one shell word, read here by a small POSIX word reader: no command substitution, no
// unescaped separator or quote end inside, and the word reads back as the trimmed folder
// (with $NAME, ${NAME} and a leading ~ left for the shell). The selector's low bits pick where
// the input splits into folder and command.
#include "domain/models/quick_command.h"
#include "fuzz_input.h"

namespace {

bool qcfNameStart(QChar c) { return c == u'_' || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool qcfNameChar(QChar c) { return qcfNameStart(c) || (c >= u'0' && c <= u'9'); }

// Reads one word at `at`: a leading ~ or ~/ unquoted, then at most one double-quoted part.
// Gives the word's value (expansions kept as written) and moves `at` past it.
QString qcfReadWord(const QString &s, qsizetype &at) {
    QString value;
    if (at < s.size() && s[at] == u'~') {
        value += s[at++];
        if (at < s.size() && s[at] == u'/') value += s[at++];
    }
    if (at >= s.size() || s[at] != u'"') return value;
    ++at;
    while (true) {
        fuzz::require(at < s.size()); // the quotes end
        const QChar c = s[at];
        if (c == u'"') {
            ++at;
            break;
        }
        fuzz::require(c != u'`'); // no command substitution
        if (c == u'\\') {
            fuzz::require(at + 1 < s.size());
            const QChar next = s[at + 1];
            // Inside double quotes only these lose their meaning after a backslash.
            fuzz::require(next == u'\\' || next == u'"' || next == u'`' || next == u'$');
            value += next;
            at += 2;
            continue;
        }
        if (c == u'$') {
            fuzz::require(at + 1 < s.size());
            const QChar next = s[at + 1];
            if (next == u'{') {
                qsizetype end = at + 2;
                fuzz::require(end < s.size() && qcfNameStart(s[end]));
                while (end < s.size() && qcfNameChar(s[end])) ++end;
                fuzz::require(end < s.size() && s[end] == u'}');
                value += s.mid(at, end + 1 - at);
                at = end + 1;
                continue;
            }
            fuzz::require(qcfNameStart(next)); // never $( or $((
        }
        value += c;
        ++at;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t selector = fuzz::takeSelector(data, size);
    const QString text = fuzz::textOrUtf16Of(selector, data, size);
    const qsizetype cut = text.isEmpty() ? 0 : qsizetype(selector & 0x7F) % (text.size() + 1);
    const QString folder = text.left(cut);
    const QString command = text.mid(cut);

    const QString line = quickCommandLine(folder, command);
    const QString trimmed = folder.trimmed();
    if (trimmed.isEmpty()) {
        fuzz::require(line == command);
        return 0;
    }
    fuzz::require(line.startsWith(QStringLiteral("cd ")));
    qsizetype at = 3;
    const QString word = qcfReadWord(line, at);
    fuzz::require(line.mid(at) == QStringLiteral(" && ") + command); // one word, then the command unchanged
    // The word reads back as the folder; a ~ prefix is the only part outside the quotes.
    fuzz::require(word == trimmed);
    return 0;
}
