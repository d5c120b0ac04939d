#pragma once
// Mermaid flowchart text in and out: `parseMermaid` reads the flowchart subset the diagram
// editor understands into a small graph, `buildMermaid` writes such a graph back as text. Free
// functions without state and without any dependency on the editor.
//
// Contract:
// - The patterns keep the meaning they have in JavaScript: white space is ECMAScript's (U+00A0,
//   U+FEFF, the Unicode space separators, U+2028 and U+2029 included, U+0085 not), "." matches
//   nothing of CR, LF, U+2028 and U+2029, and trimming is ECMAScript's `trim`. The header and
//   direction tests and the link test are case-sensitive; "<br>" is not.
// - A text written inside a link reads for plain, dotted and thick links alike ("-- a -->",
//   "-. a .->", "== a ==>").
// - Reading raises MermaidParseException, with its one message, when the text declares no node;
//   nothing else is raised. At most 200 links are read from one line.
// - Writing names the nodes "N1", "N2", … by position (an id that occurs twice keeps its last
//   number), writes node lines before edge lines, and ends every line with "\n".
#include <QList>
#include <QString>

#include "core/utils/app_exception.h"

enum class MermaidShape { rect, rounded, stadium, circle, diamond, hexagon, database, subroutine, parallelogram };

struct MermaidNode {
    QString id;
    QString label;
    MermaidShape shape = MermaidShape::rect;
    bool operator==(const MermaidNode &) const = default;
};

struct MermaidEdge {
    QString from;
    QString to;
    QString label;
    bool dotted = false;
    bool thick = false;
    bool arrowAtStart = false;
    bool open = false;
    bool operator==(const MermaidEdge &) const = default;
};

struct MermaidGraph {
    bool horizontal = false;
    QList<MermaidNode> nodes; // order of first mention
    QList<MermaidEdge> edges; // reading order
};

class MermaidParseException : public AppException {
public:
    MermaidParseException();
    QString toString() const override { return message(); }
    void raise() const override { throw *this; }
    MermaidParseException *clone() const override { return new MermaidParseException(*this); }
};

MermaidGraph parseMermaid(const QString &text);
QString buildMermaid(const QList<MermaidNode> &nodes, const QList<MermaidEdge> &edges, bool horizontal);

namespace mermaid {
// ECMAScript's `trim` and its left half.
QString esTrim(const QString &s);
QString esTrimStart(const QString &s);
// The bracket text of a node declaration to its shape and cleaned label.
struct ShapeText {
    MermaidShape shape;
    QString label;
};
ShapeText _shapeOf(const QString &bracketed);
QString _clean(const QString &label);
// The escaped label inside the shape's brackets.
QString _wrap(const QString &label, MermaidShape shape);
} // namespace mermaid
