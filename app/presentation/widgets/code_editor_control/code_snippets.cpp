#include "presentation/widgets/code_editor_control/code_snippets.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

#include "core/utils/log.h"

const QString SnippetEngine::kBufferWordDescription = QStringLiteral("di file");

bool CodeSnippet::isBufferWord() const { return description == SnippetEngine::kBufferWordDescription; }

namespace code_snippets {

namespace {

QString unescape(QStringView cell) {
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell[i];
        if (c == QLatin1Char('\\') && i + 1 < cell.size()) {
            const QChar next = cell[i + 1];
            if (next == QLatin1Char('n')) {
                out += QLatin1Char('\n');
                ++i;
                continue;
            }
            if (next == QLatin1Char('"') || next == QLatin1Char('\\') || next == QLatin1Char('|')) {
                out += next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

const QHash<QString, QList<CodeSnippet>> &tables() {
    static const QHash<QString, QList<CodeSnippet>> all = [] {
        QHash<QString, QList<CodeSnippet>> t;
        QFile f(QStringLiteral(":/code_editor/code_snippets.tsv"));
        if (!f.open(QIODevice::ReadOnly)) {
            wfLog("CodeSnippets") << "the built-in snippets are missing";
            return t;
        }
        const QString data = QString::fromUtf8(f.readAll());
        for (QStringView line : QStringView(data).split(QLatin1Char('\n'))) {
            if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
            const QList<QStringView> cells = line.split(QLatin1Char('\t'));
            if (cells.size() != 5) continue;
            t[cells[0].toString()].append({unescape(cells[1]), unescape(cells[2]), unescape(cells[3]), unescape(cells[4])});
        }
        return t;
    }();
    return all;
}

// The rank of an entry for a lower-cased query, or -1 when it is left out; the first test that
// holds decides.
int rankOf(const CodeSnippet &s, const QString &q) {
    const QString label = s.label.toLower(), prefix = s.prefix.toLower();
    if (label == q) return 0;
    if (label.startsWith(q)) return 1;
    if (label.contains(q)) return 3;
    if (prefix == q) return 1;
    if (prefix.startsWith(q) && q.size() >= prefix.size() - 1) return 4;
    return -1;
}

} // namespace

} // namespace code_snippets

const QList<CodeSnippet> &SnippetEngine::table(const QString &name) {
    static const QList<CodeSnippet> none;
    const auto &all = code_snippets::tables();
    const auto it = all.constFind(name);
    return it == all.cend() ? none : *it;
}

QList<CodeSnippet> SnippetEngine::snippetsFor(const QString &language) {
    if (language == QLatin1String("php") || language == QLatin1String("blade")) return table("laravel") + table("php");
    if (language == QLatin1String("javascript") || language == QLatin1String("typescript"))
        return table("javascript") + table("node");
    if (language == QLatin1String("python") || language == QLatin1String("dart") || language == QLatin1String("go"))
        return table(language);
    return {};
}

const QRegularExpression &SnippetEngine::identRe() {
    static const QRegularExpression re(QStringLiteral("[A-Za-z_][A-Za-z0-9_]+"));
    return re;
}

QList<CodeSnippet> SnippetEngine::getSuggestions(const QString &language, const QString &typed) {
    if (typed.size() < 2) return {};
    const QString q = typed.toLower();
    struct Ranked {
        int rank;
        CodeSnippet snippet;
    };
    std::vector<Ranked> kept;
    for (const CodeSnippet &s : snippetsFor(language)) {
        const int rank = code_snippets::rankOf(s, q);
        if (rank >= 0) kept.push_back({rank, s});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Ranked &a, const Ranked &b) {
        if (a.rank != b.rank) return a.rank < b.rank;
        return a.snippet.label.size() < b.snippet.label.size();
    });
    QList<CodeSnippet> out;
    for (size_t i = 0; i < kept.size() && i < 7; ++i) out.append(kept[i].snippet);
    return out;
}

QList<CodeSnippet> SnippetEngine::getBufferSuggestions(const QString &text, const QString &typed) {
    if (typed.isEmpty()) return {};
    const QString q = typed.toLower();
    struct Form {
        QString word;
        int count;
    };
    std::vector<Form> forms; // first-occurrence order
    QHash<QString, size_t> where;
    for (auto it = identRe().globalMatch(text); it.hasNext();) {
        const QString word = it.next().captured(0);
        if (word.size() <= typed.size()) continue;
        const QString lower = word.toLower();
        if (lower == q || !lower.startsWith(q)) continue;
        const auto found = where.constFind(word);
        if (found != where.cend()) {
            ++forms[*found].count;
        } else {
            where.insert(word, forms.size());
            forms.push_back({word, 1});
        }
    }
    std::stable_sort(forms.begin(), forms.end(), [&typed](const Form &a, const Form &b) {
        const bool ae = a.word.startsWith(typed), be = b.word.startsWith(typed);
        if (ae != be) return ae;
        if (a.count != b.count) return a.count > b.count;
        return a.word.size() < b.word.size();
    });
    QList<CodeSnippet> out;
    for (size_t i = 0; i < forms.size() && i < 8; ++i)
        out.append({forms[i].word, forms[i].word, forms[i].word, kBufferWordDescription});
    return out;
}

SnippetEngine::Applied SnippetEngine::applySnippet(int caret, const QString &text, const CodeSnippet &snippet,
                                                   const QString &typed) {
    const int start = qBound(0, caret - int(typed.size()), int(text.size()));
    const int end = qBound(start, caret, int(text.size()));
    const QString before = text.left(start);
    const QString after = text.mid(end);
    const QString head = before.mid(before.lastIndexOf(QLatin1Char('\n')) + 1);
    int n = 0;
    while (n < head.size() && head[n].isSpace()) ++n;
    const QString indent = head.left(n);

    QString body = snippet.body;
    if (!indent.isEmpty() && body.contains(QLatin1Char('\n'))) {
        QStringList lines = body.split(QLatin1Char('\n'));
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].isEmpty()) lines[i].prepend(indent);
        body = lines.join(QLatin1Char('\n'));
    }
    const qsizetype mark = body.indexOf(QLatin1String("$1"));
    static const QRegularExpression placeholder(QStringLiteral("\\$\\d+"));
    const QString clean = QString(body).remove(placeholder);
    const QString result = before + clean + after;
    const int at = mark >= 0 ? start + int(mark) : start + int(clean.size());
    return {qBound(0, at, int(result.size())), result};
}
