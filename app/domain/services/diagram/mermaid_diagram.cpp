#include "domain/services/diagram/mermaid_diagram.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace {

// ECMAScript's WhiteSpace and LineTerminator code points.
bool mermaidEsSpace(QChar c) {
    switch (c.unicode()) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// The ECMAScript meaning of "\s" and "." written out for PCRE2.
const QString &mermaidSpaceClass() {
    static const QString s = QStringLiteral(
        "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    return s;
}

QString mermaidEs(QString pattern) {
    pattern.replace(QStringLiteral("\\s"), mermaidSpaceClass());
    pattern.replace(QStringLiteral(".*?"), QStringLiteral("[^\\r\\n\\x{2028}\\x{2029}]*?"));
    return pattern;
}

const QRegularExpression &mermaidHeaderRe() {
    static const QRegularExpression re(mermaidEs(QStringLiteral("^(?:flowchart|graph)\\s+([A-Za-z]{2})")));
    return re;
}
const QRegularExpression &mermaidLinkTest() {
    static const QRegularExpression re(QStringLiteral("(-{2,}|-\\.|={2,})"));
    return re;
}
const QRegularExpression &mermaidSemicolonRe() {
    static const QRegularExpression re(mermaidEs(QStringLiteral(";\\s*\\z")));
    return re;
}
const QRegularExpression &mermaidNodeRe() {
    static const QRegularExpression re(mermaidEs(QStringLiteral(
        "^([A-Za-z0-9_]+(?:[.\\-][A-Za-z0-9_]+)*)(\\[\\[.*?\\]\\]|\\[\\(.*?\\)\\]|\\[\\/.*?\\/\\]|\\[\\\\.*?\\\\\\]|\\(\\(.*?\\)\\)|"
        "\\(\\[.*?\\]\\)|\\{\\{.*?\\}\\}|\\[.*?\\]|\\(.*?\\)|\\{.*?\\})?")));
    return re;
}
// Two changes to the flowchart link pattern as first written: a text inside a dotted link
// stops before ".-" (else the dot joins the label), and the rest of a thick link is tried as
// "=" first (else "== text ==>" ends after the text and the link is lost).
const QRegularExpression &mermaidLinkRe() {
    static const QRegularExpression re(mermaidEs(QStringLiteral(
        "^(?:(<)?(-\\.-|-\\.|={2,}|-{2,})(?:\\s*([^|>\\-=]+?)\\s*(?=\\.?-|=))?(={1,}|-*\\.?-*)(>|o|x)?)(?:\\s*\\|([^|]*)\\|)?")));
    return re;
}
const QRegularExpression &mermaidBreakRe() {
    static const QRegularExpression re(mermaidEs(QStringLiteral("<br\\s*/?>")), QRegularExpression::CaseInsensitiveOption);
    return re;
}

struct MermaidReader {
    QHash<QString, int> index;
    QList<MermaidNode> nodes;

    void add(const QString &id, const std::optional<QString> &label, std::optional<MermaidShape> shape) {
        auto it = index.constFind(id);
        int at;
        if (it == index.constEnd()) {
            at = int(nodes.size());
            index.insert(id, at);
            nodes.append({id, label.value_or(id), shape.value_or(MermaidShape::rect)});
        } else {
            at = *it;
        }
        if (label && !label->isEmpty()) nodes[at].label = *label;
        if (shape) nodes[at].shape = *shape;
    }

    void registerMatch(const QRegularExpressionMatch &m) {
        if (m.hasCaptured(2)) {
            const mermaid::ShapeText st = mermaid::_shapeOf(m.captured(2));
            add(m.captured(1), st.label, st.shape);
        } else {
            add(m.captured(1), std::nullopt, std::nullopt);
        }
    }
};

QString mermaidEscape(const QString &text) {
    QString s = text;
    s.replace(QLatin1Char('"'), QStringLiteral("#quot;"));
    s.replace(QLatin1Char('|'), QStringLiteral("#124;"));
    s.replace(QLatin1Char('\n'), QStringLiteral("<br/>"));
    return mermaid::esTrim(s);
}

} // namespace

MermaidParseException::MermaidParseException()
    : AppException(QStringLiteral("Tidak ada node Mermaid yang dikenali. Pastikan diawali \"flowchart TD\" atau \"graph LR\".")) {}

namespace mermaid {

QString esTrimStart(const QString &s) {
    qsizetype i = 0;
    while (i < s.size() && mermaidEsSpace(s[i])) ++i;
    return s.mid(i);
}

QString esTrim(const QString &s) {
    qsizetype b = 0, e = s.size();
    while (b < e && mermaidEsSpace(s[b])) ++b;
    while (e > b && mermaidEsSpace(s[e - 1])) --e;
    return s.mid(b, e - b);
}

ShapeText _shapeOf(const QString &t) {
    struct Row {
        const char *prefix;
        MermaidShape shape;
        int cut;
    };
    static const Row rows[] = {
        {"[[", MermaidShape::subroutine, 2}, {"[(", MermaidShape::database, 2}, {"[/", MermaidShape::parallelogram, 2},
        {"[\\", MermaidShape::parallelogram, 2}, {"((", MermaidShape::circle, 2}, {"([", MermaidShape::stadium, 2},
        {"{{", MermaidShape::hexagon, 2}, {"[", MermaidShape::rect, 1}, {"(", MermaidShape::rounded, 1},
        {"{", MermaidShape::diamond, 1},
    };
    for (const Row &r : rows) {
        if (!t.startsWith(QLatin1String(r.prefix))) continue;
        const QString inside = t.size() >= 2 * r.cut ? t.mid(r.cut, t.size() - 2 * r.cut) : QString();
        return {r.shape, _clean(inside)};
    }
    return {MermaidShape::rect, _clean(t)};
}

QString _clean(const QString &label) {
    QString s = esTrim(label);
    if (s.size() >= 2 && ((s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'))) ||
                          (s.startsWith(QLatin1Char('\'')) && s.endsWith(QLatin1Char('\'')))))
        s = s.mid(1, s.size() - 2);
    s.replace(mermaidBreakRe(), QStringLiteral("\n"));
    s.replace(QStringLiteral("#quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return esTrim(s);
}

QString _wrap(const QString &label, MermaidShape shape) {
    const QString q = QLatin1Char('"') + mermaidEscape(label) + QLatin1Char('"');
    switch (shape) {
    case MermaidShape::rect: return QLatin1Char('[') + q + QLatin1Char(']');
    case MermaidShape::rounded: return QLatin1Char('(') + q + QLatin1Char(')');
    case MermaidShape::stadium: return QStringLiteral("([") + q + QStringLiteral("])");
    case MermaidShape::circle: return QStringLiteral("((") + q + QStringLiteral("))");
    case MermaidShape::diamond: return QLatin1Char('{') + q + QLatin1Char('}');
    case MermaidShape::hexagon: return QStringLiteral("{{") + q + QStringLiteral("}}");
    case MermaidShape::database: return QStringLiteral("[(") + q + QStringLiteral(")]");
    case MermaidShape::subroutine: return QStringLiteral("[[") + q + QStringLiteral("]]");
    case MermaidShape::parallelogram: return QStringLiteral("[/") + q + QStringLiteral("/]");
    }
    return QLatin1Char('[') + q + QLatin1Char(']');
}

} // namespace mermaid

MermaidGraph parseMermaid(const QString &text) {
    MermaidReader r;
    QList<MermaidEdge> edges;
    bool headerSeen = false;
    bool horizontal = false;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        QString line = mermaid::esTrim(raw);
        const qsizetype comment = line.indexOf(QStringLiteral("%%"));
        if (comment >= 0) line = mermaid::esTrim(line.left(comment));
        if (line.isEmpty()) continue;
        const QString lower = line.toLower();
        if (lower.startsWith(QLatin1String("flowchart")) || lower.startsWith(QLatin1String("graph"))) {
            const QRegularExpressionMatch m = mermaidHeaderRe().match(line);
            if (m.hasMatch()) {
                const QString dir = m.captured(1).toUpper();
                if (dir == QLatin1String("LR") || dir == QLatin1String("RL")) horizontal = true;
            }
            headerSeen = true;
            continue;
        }
        if (lower.startsWith(QLatin1String("direction "))) {
            const QString dir = mermaid::esTrim(line.mid(10)).toUpper();
            horizontal = dir == QLatin1String("LR") || dir == QLatin1String("RL");
            continue;
        }
        if (lower.startsWith(QLatin1String("subgraph")) || lower == QLatin1String("end")) continue;
        if (lower.startsWith(QLatin1String("classdef")) || lower.startsWith(QLatin1String("class ")) ||
            lower.startsWith(QLatin1String("style ")) || lower.startsWith(QLatin1String("linkstyle")) ||
            lower.startsWith(QLatin1String("click ")))
            continue;
        const bool statement = headerSeen || mermaidLinkTest().match(line).hasMatch() || line.contains(QLatin1Char('[')) ||
                               line.contains(QLatin1Char('(')) || line.contains(QLatin1Char('{'));
        if (!statement) continue;

        QString rest = mermaid::esTrim(QString(line).remove(mermaidSemicolonRe()));
        for (int round = 0; round < 200; ++round) {
            const QRegularExpressionMatch source = mermaidNodeRe().match(rest);
            if (!source.hasMatch()) break;
            r.registerMatch(source);
            rest = mermaid::esTrimStart(rest.mid(source.capturedLength(0)));
            if (rest.isEmpty()) break;
            const QRegularExpressionMatch link = mermaidLinkRe().match(rest);
            if (!link.hasMatch()) break;
            const QString body = link.captured(2);
            QString label;
            if (link.hasCaptured(6)) label = link.captured(6);
            else if (link.hasCaptured(3)) label = link.captured(3);
            rest = mermaid::esTrimStart(rest.mid(link.capturedLength(0)));
            const QRegularExpressionMatch target = mermaidNodeRe().match(rest);
            if (!target.hasMatch()) break;
            r.registerMatch(target);
            edges.append({source.captured(1), target.captured(1), mermaid::esTrim(label), body.contains(QLatin1Char('.')),
                          body.startsWith(QLatin1Char('=')), link.captured(1) == QLatin1String("<"), !link.hasCaptured(5)});
        }
    }
    if (r.nodes.isEmpty()) throw MermaidParseException();
    return {horizontal, r.nodes, edges};
}

QString buildMermaid(const QList<MermaidNode> &nodes, const QList<MermaidEdge> &edges, bool horizontal) {
    QString out = QStringLiteral("flowchart ") + (horizontal ? QStringLiteral("LR") : QStringLiteral("TD")) + QLatin1Char('\n');
    QHash<QString, QString> number;
    for (int k = 0; k < nodes.size(); ++k) number.insert(nodes[k].id, QStringLiteral("N") + QString::number(k + 1));
    for (int k = 0; k < nodes.size(); ++k)
        out += QStringLiteral("    N") + QString::number(k + 1) + mermaid::_wrap(nodes[k].label, nodes[k].shape) + QLatin1Char('\n');
    for (const MermaidEdge &e : edges) {
        const auto from = number.constFind(e.from);
        const auto to = number.constFind(e.to);
        if (from == number.constEnd() || to == number.constEnd()) continue;
        QString arrow;
        if (e.dotted) arrow = e.open ? QStringLiteral("-.-") : QStringLiteral("-.->");
        else if (e.thick) arrow = e.open ? QStringLiteral("===") : QStringLiteral("==>");
        else arrow = e.open ? QStringLiteral("---") : QStringLiteral("-->");
        if (e.arrowAtStart && !e.open) arrow.prepend(QLatin1Char('<'));
        const QString labelPart =
            mermaid::esTrim(e.label).isEmpty() ? QString() : QLatin1Char('|') + mermaidEscape(e.label) + QLatin1Char('|');
        out += QStringLiteral("    ") + *from + QLatin1Char(' ') + arrow + labelPart + QLatin1Char(' ') + *to + QLatin1Char('\n');
    }
    return out;
}
