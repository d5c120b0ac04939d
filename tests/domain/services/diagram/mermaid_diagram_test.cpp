// The Mermaid reader over a table of texts, the writer against golden texts, and the round trip
// of what the writer wrote through the reader.
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include "domain/services/diagram/mermaid_diagram.h"

namespace mermaid_diagram_test {

namespace {

using S = MermaidShape;

struct ReadCase {
    const char *name;
    QString text;
    bool horizontal;
    QList<MermaidNode> nodes;
    QList<MermaidEdge> edges;
};

MermaidEdge edge(const QString &from, const QString &to, const QString &label = {}) { return {from, to, label}; }
MermaidEdge edgeWith(MermaidEdge e, bool dotted, bool thick, bool atStart, bool open) {
    e.dotted = dotted;
    e.thick = thick;
    e.arrowAtStart = atStart;
    e.open = open;
    return e;
}

QString chainOf(int links) {
    QString s = QStringLiteral("flowchart LR\nA0");
    for (int i = 1; i <= links; ++i) s += QStringLiteral(" --> A") + QString::number(i);
    return s;
}

} // namespace

TEST(MermaidRead, Table) {
    const QString nbsp = QString(QChar(0x00A0));
    const QString ls = QString(QChar(0x2028));
    const QList<ReadCase> cases = {
        {"graph LR", "graph LR\nA-->B", true, {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B")}},
        {"flowchart RL", "flowchart RL\nA", true, {{"A", "A", S::rect}}, {}},
        {"flowchart TD", "flowchart TD\nA", false, {{"A", "A", S::rect}}, {}},
        {"graph TB", "graph TB\nA", false, {{"A", "A", S::rect}}, {}},
        {"no direction", "flowchart\nA", false, {{"A", "A", S::rect}}, {}},
        {"capital header sets no direction", "Flowchart LR\nA", false, {{"A", "A", S::rect}}, {}},
        {"statements after the header are not read", "graph LR; A-->B\nC", true, {{"C", "C", S::rect}}, {}},
        {"direction lines", "flowchart TD\ndirection LR\nA", true, {{"A", "A", S::rect}}, {}},
        {"direction back to vertical", "flowchart LR\ndirection TB\nA", false, {{"A", "A", S::rect}}, {}},
        {"chain of three",
         "flowchart TD\nA --> B --> C",
         false,
         {{"A", "A", S::rect}, {"B", "B", S::rect}, {"C", "C", S::rect}},
         {edge("A", "B"), edge("B", "C")}},
        {"ampersand ends the line", "flowchart TD\nA & B --> C", false, {{"A", "A", S::rect}}, {}},
        {"label between bars", "flowchart TD\nA -->|yes| B", false, {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B", "yes")}},
        {"label inside a plain link", "flowchart TD\nA -- yes --> B", false, {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edge("A", "B", "yes")}},
        {"label inside a dotted link", "flowchart TD\nA -. maybe .-> B", false, {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edgeWith(edge("A", "B", "maybe"), true, false, false, false)}},
        {"label inside a thick link", "flowchart TD\nA == sure ==> B", false, {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edgeWith(edge("A", "B", "sure"), false, true, false, false)}},
        {"heads o and x", "flowchart TD\nA --o B\nB --x C", false,
         {{"A", "A", S::rect}, {"B", "B", S::rect}, {"C", "C", S::rect}}, {edge("A", "B"), edge("B", "C")}},
        {"open, dotted open, thick open and both ends", "flowchart TD\nA --- B\nA -.- B\nA === B\nA <--> B", false,
         {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edgeWith(edge("A", "B"), false, false, false, true), edgeWith(edge("A", "B"), true, false, false, true),
          edgeWith(edge("A", "B"), false, true, false, true), edgeWith(edge("A", "B"), false, false, true, false)}},
        {"the ten bracket forms",
         "flowchart TD\nA[[s]]\nB[(d)]\nC[/p/]\nD[\\q\\]\nE((c))\nF([t])\nG{{h}}\nH[r]\nI(o)\nJ{k}",
         false,
         {{"A", "s", S::subroutine},
          {"B", "d", S::database},
          {"C", "p", S::parallelogram},
          {"D", "q", S::parallelogram},
          {"E", "c", S::circle},
          {"F", "t", S::stadium},
          {"G", "h", S::hexagon},
          {"H", "r", S::rect},
          {"I", "o", S::rounded},
          {"J", "k", S::diamond}},
         {}},
        {"bare then bracketed relabels", "flowchart TD\nA --> B\nA[Start]", false, {{"A", "Start", S::rect}, {"B", "B", S::rect}},
         {edge("A", "B")}},
        {"the later bracket wins", "flowchart TD\nA[One]\nA(Two)", false, {{"A", "Two", S::rounded}}, {}},
        {"a circle mentioned bare stays", "flowchart TD\nA((Hub))\nA --> B", false, {{"A", "Hub", S::circle}, {"B", "B", S::rect}},
         {edge("A", "B")}},
        {"ids with dots and dashes", "flowchart TD\napi.v1-x --> b_2", false, {{"api.v1-x", "api.v1-x", S::rect}, {"b_2", "b_2", S::rect}},
         {edge("api.v1-x", "b_2")}},
        {"comments", "%% a note\nflowchart TD\nA --> B %% tail", false, {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B")}},
        {"skipped lines and a subgraph",
         "flowchart TD\nsubgraph one\nA --> B\nend\nclassDef x fill:#f00\nclass A x\nstyle A fill:#f00\nlinkStyle 0 stroke:#f00\n"
         "click A call\nLINKSTYLE 1 x",
         false,
         {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edge("A", "B")}},
        {"graphql reads as a header", "flowchart LR\ngraphql --> B\nC", true, {{"C", "C", S::rect}}, {}},
        {"no header needs a link or bracket", "A --> B\nplain words\nC[x]", false,
         {{"A", "A", S::rect}, {"B", "B", S::rect}, {"C", "x", S::rect}}, {edge("A", "B")}},
        {"final semicolon", "flowchart TD\nA --> B;  ", false, {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B")}},
        {"labels cleaned", "flowchart TD\nA[\"Say #quot;hi#quot;<br/>there\"]\nB['a &amp; b']\nC[x<BR >y &quot;z&quot;]", false,
         {{"A", "Say \"hi\"\nthere", S::rect}, {"B", "a & b", S::rect}, {"C", "x\ny \"z\"", S::rect}}, {}},
        {"link labels are not cleaned", "flowchart TD\nA -->|#quot;q#quot;| B", false, {{"A", "A", S::rect}, {"B", "B", S::rect}},
         {edge("A", "B", "#quot;q#quot;")}},
        {"CR LF line ends", "flowchart LR\r\nA --> B\r\n", true, {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B")}},
        {"no-break space is white space", "flowchart" + nbsp + "LR\nA" + nbsp + "-->" + nbsp + "B", true,
         {{"A", "A", S::rect}, {"B", "B", S::rect}}, {edge("A", "B")}},
        {"a line separator ends nothing but a dot does not match it", "flowchart TD\nA[x" + ls + "y]", false, {{"A", "A", S::rect}}, {}},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(c.name);
        const MermaidGraph g = parseMermaid(c.text);
        EXPECT_EQ(g.horizontal, c.horizontal);
        EXPECT_EQ(g.nodes, c.nodes);
        EXPECT_EQ(g.edges, c.edges);
    }
}

TEST(MermaidRead, AtMostTwoHundredLinksALine) {
    const MermaidGraph g = parseMermaid(chainOf(201));
    EXPECT_EQ(g.edges.size(), 200);
    EXPECT_EQ(g.nodes.size(), 201); // A0 … A200: the 201st link's target is never reached
}

TEST(MermaidRead, NoNodeRaisesTheOneMessage) {
    const QString message = QStringLiteral("Tidak ada node Mermaid yang dikenali. Pastikan diawali \"flowchart TD\" atau \"graph LR\".");
    for (const QString &text : {QStringLiteral("flowchart TD"), QStringLiteral(""), QStringLiteral("flowchart TD\n%% only\nclassDef a b"),
                                QStringLiteral("just words")}) {
        SCOPED_TRACE(text.toStdString());
        try {
            parseMermaid(text);
            ADD_FAILURE() << "no exception";
        } catch (const MermaidParseException &e) {
            EXPECT_EQ(e.message(), message);
            EXPECT_EQ(e.toString(), message);
        }
    }
}

TEST(MermaidWrite, GoldenShapesArrowsAndEscapes) {
    QList<MermaidNode> nodes;
    const QList<std::pair<S, const char *>> forms = {
        {S::rect, "[\"L\"]"},       {S::rounded, "(\"L\")"},    {S::stadium, "([\"L\"])"},
        {S::circle, "((\"L\"))"},   {S::diamond, "{\"L\"}"},    {S::hexagon, "{{\"L\"}}"},
        {S::database, "[(\"L\")]"}, {S::subroutine, "[[\"L\"]]"}, {S::parallelogram, "[/\"L\"/]"},
    };
    QString expected = QStringLiteral("flowchart TD\n");
    for (int i = 0; i < forms.size(); ++i) {
        nodes.append({QStringLiteral("id%1").arg(i), QStringLiteral("L"), forms[i].first});
        expected += QStringLiteral("    N%1%2\n").arg(i + 1).arg(QLatin1String(forms[i].second));
    }
    EXPECT_EQ(buildMermaid(nodes, {}, false), expected);

    const QList<MermaidNode> two = {{"a", " say \"hi\" | or\nnot ", S::rect}, {"b", "B", S::rect}, {"a", "again", S::rect}};
    const QList<MermaidEdge> edges = {
        edgeWith(edge("a", "b"), false, false, false, false), edgeWith(edge("a", "b"), false, false, false, true),
        edgeWith(edge("a", "b"), true, false, false, false),  edgeWith(edge("a", "b"), true, false, false, true),
        edgeWith(edge("a", "b"), false, true, false, false),  edgeWith(edge("a", "b"), false, true, false, true),
        edgeWith(edge("a", "b"), false, false, true, false),  edgeWith(edge("a", "b"), true, false, true, false),
        edgeWith(edge("a", "b"), false, false, true, true),   edge("a", "b", "x|\"y\"\nz"),
        edge("a", "b", "   "),                               edge("a", "gone"),
    };
    EXPECT_EQ(buildMermaid(two, edges, true), QStringLiteral("flowchart LR\n"
                                                             "    N1[\"say #quot;hi#quot; #124; or<br/>not\"]\n"
                                                             "    N2[\"B\"]\n"
                                                             "    N3[\"again\"]\n"
                                                             "    N3 --> N2\n"
                                                             "    N3 --- N2\n"
                                                             "    N3 -.-> N2\n"
                                                             "    N3 -.- N2\n"
                                                             "    N3 ==> N2\n"
                                                             "    N3 === N2\n"
                                                             "    N3 <--> N2\n"
                                                             "    N3 <-.-> N2\n"
                                                             "    N3 --- N2\n"
                                                             "    N3 -->|x#124;#quot;y#quot;<br/>z| N2\n"
                                                             "    N3 --> N2\n"));
}

TEST(MermaidWrite, RoundTripGivesBackShapesAndLabels) {
    QRandomGenerator rng(146);
    // Brackets, "&", "<" and "#" are left out: the reader's non-greedy brackets and entity
    // decoding are not the writer's inverse for them.
    const QString alphabet = QStringLiteral("ab Z9\"|\n;'-.");
    for (int round = 0; round < 60; ++round) {
        QList<MermaidNode> nodes;
        const int count = 1 + int(rng.bounded(6));
        for (int i = 0; i < count; ++i) {
            QString label;
            const int len = 1 + int(rng.bounded(8));
            for (int k = 0; k < len; ++k) label += alphabet[int(rng.bounded(alphabet.size()))];
            if (mermaid::esTrim(label).isEmpty()) label = QStringLiteral("x") + label + QStringLiteral("y");
            nodes.append({QStringLiteral("n%1").arg(i), label, S(rng.bounded(9))});
        }
        QList<MermaidEdge> edges;
        for (int i = 0; i + 1 < count; ++i)
            edges.append(edgeWith(edge(QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(i + 1), i % 2 ? QStringLiteral("a|b") : QString()),
                                  i % 3 == 0, i % 3 == 1, false, false));
        const QString text = buildMermaid(nodes, edges, round % 2);
        SCOPED_TRACE(text.toStdString());
        const MermaidGraph back = parseMermaid(text);
        EXPECT_EQ(back.horizontal, bool(round % 2));
        ASSERT_EQ(back.nodes.size(), nodes.size());
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(back.nodes[i].shape, nodes[i].shape);
            const QString want = mermaid::esTrim(nodes[i].label).replace(QLatin1Char('|'), QStringLiteral("#124;"));
            EXPECT_EQ(back.nodes[i].label, want);
        }
        ASSERT_EQ(back.edges.size(), edges.size());
        for (int i = 0; i < edges.size(); ++i) EXPECT_EQ(back.edges[i].label, i % 2 ? QStringLiteral("a#124;b") : QString());
    }
}

} // namespace mermaid_diagram_test
