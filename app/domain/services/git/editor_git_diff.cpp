#include "domain/services/git/editor_git_diff.h"

#include <QRegularExpression>
#include <array>

namespace EditorGitDiff {

namespace {

bool isHeaderLine(const QString &line) {
    static const std::array<QLatin1String, 11> prefixes{
        QLatin1String("diff "),         QLatin1String("index "),    QLatin1String("--- "),      QLatin1String("+++ "),
        QLatin1String("new file"),      QLatin1String("deleted file"), QLatin1String("old mode"), QLatin1String("new mode"),
        QLatin1String("similarity "),   QLatin1String("rename "),   QLatin1String("copy "),
    };
    if (line.startsWith(u'\\')) return true;
    for (const QLatin1String &p : prefixes)
        if (line.startsWith(p)) return true;
    return false;
}

} // namespace

QList<DRow> parseDiff(const QStringList &lines) {
    static const QRegularExpression header(QStringLiteral(R"(@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@(.*))"));
    QList<DRow> rows;
    rows.reserve(lines.size());
    int oldNo = 0, newNo = 0;
    bool inHunk = false;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("@@"))) {
            const auto m = header.match(line);
            DRow r{DKind::hunk, {}, std::nullopt, std::nullopt};
            if (m.hasMatch()) {
                oldNo = m.captured(1).toInt();
                newNo = m.captured(2).toInt();
                r.text = m.captured(3).trimmed();
            } else {
                r.text = QString(line).remove(QStringLiteral("@@")).trimmed();
            }
            rows.append(std::move(r));
            inHunk = true;
            continue;
        }
        if (line.startsWith(QLatin1String("diff "))) inHunk = false;
        const bool change = line.startsWith(u'+') || line.startsWith(u'-');
        if (!(inHunk && change) && isHeaderLine(line)) continue;
        if (line.startsWith(u'+')) {
            rows.append({DKind::add, line.mid(1), std::nullopt, newNo++});
        } else if (line.startsWith(u'-')) {
            rows.append({DKind::del, line.mid(1), oldNo++, std::nullopt});
        } else {
            const QString text = line.isEmpty() ? QString() : line.startsWith(u' ') ? line.mid(1) : line;
            rows.append({DKind::context, text, oldNo++, newNo++});
        }
    }
    return rows;
}

QList<SplitRow> pair(const QList<DRow> &rows) {
    QList<SplitRow> out;
    QList<DRow> removed, added;
    auto flush = [&] {
        const qsizetype n = std::max(removed.size(), added.size());
        for (qsizetype i = 0; i < n; ++i) {
            SplitRow s;
            if (i < removed.size()) s.left = removed[i];
            if (i < added.size()) s.right = added[i];
            out.append(std::move(s));
        }
        removed.clear();
        added.clear();
    };
    for (const DRow &r : rows) {
        switch (r.kind) {
        case DKind::hunk:
            flush();
            out.append(SplitRow{std::nullopt, std::nullopt, r.text});
            break;
        case DKind::del: removed.append(r); break;
        case DKind::add: added.append(r); break;
        default:
            flush();
            out.append(SplitRow{r, r, std::nullopt});
            break;
        }
    }
    flush();
    return out;
}

} // namespace EditorGitDiff
