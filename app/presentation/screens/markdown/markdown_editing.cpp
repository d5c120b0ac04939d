#include "presentation/screens/markdown/markdown_editing.h"

#include <QHash>
#include <QStringList>
#include <chrono>
#include <memory>

#include "utils/ecma_regexp.h"

namespace mdview {
namespace {

const EcmaRegExp::Expression &mdeditRx(const QString &pattern) {
    // Compiled once per pattern; the patterns are fixed texts.
    static QHash<QString, std::shared_ptr<const EcmaRegExp::Expression>> cache;
    auto it = cache.find(pattern);
    if (it == cache.end()) it = cache.insert(pattern, EcmaRegExp::compile(pattern, {}).expression);
    return **it;
}

// The match of an anchored pattern at the start of `text`, with its groups.
std::optional<EcmaRegExp::GroupMatch> mdeditMatch(const QString &text, const QString &pattern) {
    EcmaRegExp::Budget budget;
    budget.deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const EcmaRegExp::GroupMatchList found = mdeditRx(pattern).allGroupMatches(text, budget);
    if (found.matches.isEmpty() || found.matches.first().whole.start != 0) return std::nullopt;
    return found.matches.first();
}

QString mdeditGroup(const QString &text, const EcmaRegExp::GroupMatch &m, int n) {
    if (m.groups.size() < n || m.groups[n - 1].start < 0) return {};
    return text.mid(m.groups[n - 1].start, m.groups[n - 1].end - m.groups[n - 1].start);
}

int mdeditLineStart(const QString &text, int at) {
    if (at <= 0) return 0;
    const qsizetype nl = text.lastIndexOf(QLatin1Char('\n'), at - 1);
    return nl < 0 ? 0 : int(nl + 1);
}

bool mdeditValid(const EditValue &v) {
    return v.start >= 0 && v.end >= 0 && v.start <= v.end && v.end <= v.text.size();
}

} // namespace

QList<Heading> parseHeadings(const QString &text) {
    QList<Heading> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    bool inFence = false;
    int offset = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const QString &raw = lines[i];
        QStringView line(raw);
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        qsizetype lead = 0;
        while (lead < line.size() && line[lead].isSpace()) ++lead;
        if (line.mid(lead).startsWith(QStringLiteral("```"))) inFence = !inFence;
        if (!inFence) {
            const QString candidate = line.toString();
            if (const auto m = mdeditMatch(candidate, QStringLiteral("^(#{1,6})\\s+(.+)$"))) {
                Heading h;
                h.level = int(mdeditGroup(candidate, *m, 1).size());
                h.text = mdeditGroup(candidate, *m, 2).trimmed();
                h.line = i;
                h.offset = offset;
                out.append(h);
            }
        }
        offset += int(raw.size()) + 1;
    }
    return out;
}

std::optional<EditValue> wrap(const EditValue &v, const QString &before, const QString &after, const QString &placeholder) {
    if (!mdeditValid(v)) return std::nullopt;
    const QString inner = v.start != v.end ? v.text.mid(v.start, v.end - v.start) : placeholder;
    EditValue out;
    out.text = v.text.left(v.start) + before + inner + after + v.text.mid(v.end);
    out.start = v.start + int(before.size());
    out.end = out.start + int(inner.size());
    return out;
}

std::optional<EditValue> prefixLines(const EditValue &v, const QString &prefix, bool ordered) {
    if (!mdeditValid(v)) return std::nullopt;
    const int first = mdeditLineStart(v.text, v.start);
    qsizetype last = v.text.indexOf(QLatin1Char('\n'), v.end);
    if (last < 0) last = v.text.size();
    QStringList lines = v.text.mid(first, last - first).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        if (ordered) lines[i] = QString::number(i + 1) + QStringLiteral(". ") + lines[i];
        else if (lines[i].startsWith(prefix)) lines[i] = lines[i].mid(prefix.size());
        else lines[i] = prefix + lines[i];
    }
    const QString rewritten = lines.join(QLatin1Char('\n'));
    EditValue out;
    out.text = v.text.left(first) + rewritten + v.text.mid(last);
    out.start = out.end = first + int(rewritten.size());
    return out;
}

EditValue insertBlock(const EditValue &v, const QString &block) {
    const bool valid = mdeditValid(v);
    const QString head = valid ? v.text.left(v.start) : v.text;
    const QString tail = valid ? v.text.mid(v.end) : QString();
    const QString lead = !head.isEmpty() && !head.endsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QString();
    const QString trail = !tail.isEmpty() && !tail.startsWith(QLatin1Char('\n')) ? QStringLiteral("\n") : QString();
    EditValue out;
    out.text = head + lead + block + trail + tail;
    out.start = out.end = int(head.size() + lead.size() + block.size() + trail.size());
    return out;
}

std::optional<EditValue> markdownEnter(const EditValue &v) {
    if (!mdeditValid(v) || v.start != v.end) return std::nullopt;
    const int caret = v.start;
    const int lineStart = mdeditLineStart(v.text, caret);
    const QString fragment = v.text.mid(lineStart, caret - lineStart);
    QString indent, marker;
    qsizetype matched = 0;
    if (const auto m = mdeditMatch(fragment, QStringLiteral("^(\\s*)([-*+])\\s+\\[[ xX]\\]\\s+"))) {
        indent = mdeditGroup(fragment, *m, 1);
        marker = mdeditGroup(fragment, *m, 2) + QStringLiteral(" [ ] ");
        matched = m->whole.end;
    } else if (const auto m = mdeditMatch(fragment, QStringLiteral("^(\\s*)(\\d+)([.)])\\s+"))) {
        indent = mdeditGroup(fragment, *m, 1);
        bool ok = false;
        const qint64 n = mdeditGroup(fragment, *m, 2).toLongLong(&ok);
        marker = QString::number(ok ? quint64(n) + 1 : quint64(1)) + mdeditGroup(fragment, *m, 3) + QLatin1Char(' ');
        matched = m->whole.end;
    } else if (const auto m = mdeditMatch(fragment, QStringLiteral("^(\\s*)([-*+])\\s+"))) {
        indent = mdeditGroup(fragment, *m, 1);
        marker = mdeditGroup(fragment, *m, 2) + QLatin1Char(' ');
        matched = m->whole.end;
    } else {
        return std::nullopt;
    }
    EditValue out;
    if (!fragment.mid(matched).trimmed().isEmpty()) {
        const QString insert = QLatin1Char('\n') + indent + marker;
        out.text = v.text.left(caret) + insert + v.text.mid(caret);
        out.start = out.end = caret + int(insert.size());
    } else {
        out.text = v.text.left(lineStart) + v.text.mid(caret);
        out.start = out.end = lineStart;
    }
    return out;
}

} // namespace mdview
