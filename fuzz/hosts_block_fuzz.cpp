// The hosts file is written by the user and by other programs, and the focus block is cut out
// of it and written back as root. Whatever it holds, an apply must leave exactly one block, at
// the end after one empty line, and keep every line that stood outside the old block (a start
// marker without its end excepted) in order; the domains of the block (here from the input's
// last line) come out as a to z, 0 to 9, "." and "-" only.
#include <QRegularExpression>
#include <vector>

#include "fuzz_input.h"
#include "services/focus/host_blocker_service.h"

namespace {

struct Span {
    qsizetype from, to; // [from, to)
};

// What a strip may take: each start marker up to its end marker when no other start stands
// between them, else the start marker's line.
std::vector<Span> removable(const QString &text) {
    const QString &start = HostBlockerService::kStartMarker;
    const QString &end = HostBlockerService::kEndMarker;
    std::vector<qsizetype> starts;
    for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + start.size())) starts.push_back(at);
    std::vector<Span> spans;
    for (size_t i = 0; i < starts.size(); ++i) {
        const qsizetype next = i + 1 < starts.size() ? starts[i + 1] : text.size();
        const qsizetype e = text.indexOf(end, starts[i] + start.size());
        if (e >= 0 && e < next) {
            spans.push_back({starts[i], e + end.size()});
        } else {
            const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'), starts[i]);
            spans.push_back({text.lastIndexOf(QLatin1Char('\n'), starts[i]) + 1, lineBreak < 0 ? text.size() : lineBreak + 1});
        }
    }
    return spans;
}

// The non-blank lines that touch no removable span, trimmed.
QStringList keptLines(const QString &text) {
    const std::vector<Span> spans = removable(text);
    QStringList kept;
    qsizetype at = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const Span own{at, at + line.size() + 1};
        at = own.to;
        bool touched = false;
        for (const Span &s : spans) touched = touched || (s.from < own.to && own.from < s.to);
        if (!touched && !line.trimmed().isEmpty()) kept << line.trimmed();
    }
    return kept;
}

bool inOrderWithin(const QStringList &wanted, const QStringList &lines) {
    qsizetype i = 0;
    for (const QString &line : lines)
        if (i < wanted.size() && line.trimmed() == wanted.at(i)) ++i;
    return i == wanted.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString hosts = fuzz::textOf(data, size);
    (void)HostBlockerService::_extractBlock(hosts);
    if (const auto block = HostBlockerService::_extractBlock(hosts)) (void)HostBlockerService::_parseDomains(*block);
    const QString stripped = HostBlockerService::_stripBlock(hosts);
    fuzz::require(stripped.endsWith(QLatin1Char('\n')));
    fuzz::require(!HostBlockerService::_extractBlock(stripped));

    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    static const QRegularExpression clean(QStringLiteral("^[a-z0-9.-]+$"));
    QStringList domains = HostBlockerService::_normalize(hosts.mid(hosts.lastIndexOf(QLatin1Char('\n')) + 1).split(separators));
    for (const QString &d : domains) fuzz::require(clean.match(d).hasMatch());
    if (domains.isEmpty()) domains = {QStringLiteral("example.com")};

    const QString applied = HostBlockerService::_appliedText(hosts, domains);
    const QString block = HostBlockerService::_buildBlock(domains);
    const QString tail = QStringLiteral("\n\n") + block + QLatin1Char('\n');
    fuzz::require(applied.endsWith(tail));
    const QString before = applied.chopped(tail.size());
    fuzz::require(before.isEmpty() || !before.back().isSpace());
    fuzz::require(applied.count(HostBlockerService::kStartMarker) == 1);
    fuzz::require(HostBlockerService::_extractBlock(applied) ==
                  block.mid(HostBlockerService::kStartMarker.size(),
                            block.size() - HostBlockerService::kStartMarker.size() - HostBlockerService::kEndMarker.size()));
    fuzz::require(inOrderWithin(keptLines(hosts), before.split(QLatin1Char('\n'))));
    return 0;
}
