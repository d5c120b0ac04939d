// The diagram painter against Graphviz, in one run, on generated diagrams of 1,000 and 5,000
// nodes on a grid with 1.5 connectors per node (half orthogonal, half straight; half of them
// labelled, and every node labelled):
// - one canvas frame: the whole painter (grid on) under a 1600 x 1000 clip, at zoom 1 and at
//   zoom 0.2, into an image of that size;
// - the whole diagram into one image at one pixel per unit;
// - `neato -n2 -Tpng` drawing the same graph from the same positions and sizes (no layout;
//   straight edges, 72 dpi so that a point is a pixel).
//
// Per-frame costs on both sides, warm: ours is timed in this process around the paint alone;
// neato's is its run on the graph minus its run on an empty graph in the same round (start-up,
// plugin loading). The sides alternate their order round by round (--rounds=N, at least 5,
// after one warm-up round); medians are printed, with the ratios to neato. Last, the editor's
// move step with alignment snapping at 2,000 nodes (no peer: a step is one snapping pass).
#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>
#include <memory>

#include "bench_support.h"
#include "presentation/screens/diagram_editor/diagram_editor_interaction.h"
#include "presentation/screens/diagram_editor/diagram_painter.h"

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_small, g_large;

struct Lcg {
    quint64 s = 7;
    quint32 next(quint32 below) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32((s >> 33) % below);
    }
};

struct Diagram {
    QList<diagram::Node> nodes;
    QList<diagram::Edge> edges;
    QHash<QString, int> index;
    QRectF bounds;
};

// Nodes on a square grid of 180 x 130 cells; each connector to a node at most three cells away.
Diagram generate(int count) {
    Lcg rng;
    Diagram d;
    const int side = int(std::ceil(std::sqrt(double(count))));
    static const diagram::Shape shapes[] = {diagram::Shape::rectangle, diagram::Shape::rounded, diagram::Shape::ellipse,
                                            diagram::Shape::diamond,   diagram::Shape::cylinder, diagram::Shape::process};
    for (int i = 0; i < count; ++i) {
        diagram::Node n;
        n.id = QStringLiteral("n%1").arg(i);
        n.shape = shapes[rng.next(6)];
        n.pos = QPointF(40 + (i % side) * 180, 40 + (i / side) * 130);
        n.size = QSizeF(120, 64);
        n.label = QStringLiteral("Service %1").arg(i);
        d.index.insert(n.id, i);
        d.bounds |= n.rect();
        d.nodes.append(n);
    }
    const int edges = count * 3 / 2;
    for (int k = 0; k < edges; ++k) {
        const int from = int(rng.next(quint32(count)));
        int to = from + int(rng.next(7)) - 3 + (int(rng.next(7)) - 3) * side;
        if (to < 0 || to >= count || to == from) to = (from + 1) % count;
        d.edges.append(diagram::Edge(QStringLiteral("e%1").arg(k), QStringLiteral("n%1").arg(from), QStringLiteral("n%1").arg(to),
                                     {.label = k % 2 ? QStringLiteral("calls") : QString(), .orthogonal = k % 4 < 2}));
    }
    d.bounds.adjust(-40, -40, 40, 40);
    return d;
}

diagram::DiagramPainter::Inputs inputsOf(const Diagram &d, bool grid) {
    diagram::DiagramPainter::Inputs in;
    in.nodes = d.nodes;
    in.edges = d.edges;
    in.nodeById = [&d](const QString &id) -> const diagram::Node * {
        const auto it = d.index.constFind(id);
        return it == d.index.constEnd() ? nullptr : &d.nodes[*it];
    };
    in.showGrid = grid;
    return in;
}

// One frame of the canvas: the view's 1600 x 1000 pixels over the middle of the diagram.
double frameMs(const Diagram &d, double zoom, QImage &target, bool grid = true) {
    target.fill(QColor(0xFFF8FAFC));
    QElapsedTimer t;
    t.start();
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setClipRect(QRect(0, 0, 1600, 1000));
    const QPointF middle = d.bounds.center();
    p.translate(QPointF(800, 500) - middle * zoom);
    p.scale(zoom, zoom);
    diagram::DiagramPainter(inputsOf(d, grid)).paint(p, QSizeF(6000 * 4, 6000 * 4));
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

// The whole diagram, no grid, one pixel per unit, as the export paints it.
double wholeMs(const Diagram &d) {
    QElapsedTimer t;
    t.start();
    QImage img(d.bounds.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(-d.bounds.topLeft());
    diagram::DiagramPainter(inputsOf(d, false)).paint(p, d.bounds.size());
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

QString dotOf(const Diagram &d) {
    QString s = QStringLiteral("digraph G {\ngraph [splines=line, dpi=72, outputorder=edgesfirst];\n"
                               "node [shape=box, fixedsize=true, fontsize=13, style=filled, fillcolor=\"#3B82F6\", fontcolor=white];\n"
                               "edge [fontsize=11];\n");
    for (const auto &n : d.nodes)
        s += QStringLiteral("%1 [pos=\"%2,%3!\", width=%4, height=%5, label=\"%6\"];\n")
                 .arg(n.id)
                 .arg(n.center().x())
                 .arg(-n.center().y())
                 .arg(n.size.width() / 72)
                 .arg(n.size.height() / 72)
                 .arg(n.label);
    for (const auto &e : d.edges)
        s += e.label.isEmpty() ? QStringLiteral("%1 -> %2;\n").arg(e.from, e.to)
                               : QStringLiteral("%1 -> %2 [label=\"%3\"];\n").arg(e.from, e.to, e.label);
    return s + QStringLiteral("}\n");
}

QString writeFile(const QString &name, const QByteArray &bytes) { return bench_support::writeFile(g_dir->filePath(name), bytes); }

double neatoMs(const QString &dot, const QString &empty) {
    return bench_support::peerWorkMs(QStringLiteral("neato"), {QStringLiteral("-n2"), QStringLiteral("-Tpng")}, dot, empty,
                                     g_dir->filePath(QStringLiteral("out.png")));
}

void group(benchmark::State &state, bench_support::Alternation &alt, int count) {
    const Diagram d = generate(count);
    const QString dot = writeFile(QStringLiteral("g%1.dot").arg(count), dotOf(d).toUtf8());
    const QString empty = writeFile(QStringLiteral("empty.dot"), "digraph G {}\n");
    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    bench_support::alternate(state, alt,
                             {{"frame, zoom 1", [&] { return frameMs(d, 1, frame); }},
                              {"frame, zoom 0.2", [&] { return frameMs(d, 0.2, frame); }},
                              {"whole image", [&] { return wholeMs(d); }},
                              {"neato -n2 -Tpng", [&] { return neatoMs(dot, empty); }}});
}

void BM_Painter1000(benchmark::State &state) { group(state, g_small, 1000); }
void BM_Painter5000(benchmark::State &state) { group(state, g_large, 5000); }

void report(const char *title, const bench_support::Alternation &alt) {
    std::printf("\n%s (%zu rounds after the warm-up)\n", title, alt.rounds());
    for (const char *side : {"frame, zoom 1", "frame, zoom 0.2", "whole image", "neato -n2 -Tpng"})
        std::printf("  %-20s median %9.2f ms\n", side, alt.medianOf(side));
    for (const char *side : {"frame, zoom 1", "frame, zoom 0.2", "whole image"})
        std::printf("  %-20s / neato: median of the per-round ratios %.3f\n", side, alt.medianRatio(side, "neato -n2 -Tpng"));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 7));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_diagram_painter_bench-XXXXXX"));
    benchmark::RegisterBenchmark("diagram_painter/1000", BM_Painter1000)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("diagram_painter/5000", BM_Painter5000)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nMilliseconds per frame, ours and neato's, and ours / neato (below 1 is faster)\n");
    report("1,000 nodes, 1,500 connectors", g_small);
    report("5,000 nodes, 7,500 connectors", g_large);

    // Where a frame's time goes: the same frames without the grid and without any label.
    std::printf("\nBreakdown of a frame (median of %d runs each)\n", rounds);
    QImage frame(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    for (const int count : {1000, 5000}) {
        Diagram d = generate(count);
        Diagram bare = d;
        for (auto &n : bare.nodes) n.label.clear();
        for (auto &e : bare.edges) e.label.clear();
        for (const double zoom : {1.0, 0.2}) {
            std::vector<double> noGrid, noLabels;
            for (int i = 0; i < rounds; ++i) {
                noGrid.push_back(frameMs(d, zoom, frame, false));
                noLabels.push_back(frameMs(bare, zoom, frame, false));
            }
            std::printf("  %5d nodes, zoom %.1f: no grid %7.2f ms, no grid and no labels %7.2f ms\n", count, zoom,
                        bench_support::median(noGrid), bench_support::median(noLabels));
        }
    }

    // A drag step of the editor: the selection's move plus one alignment pass over the other
    // nodes; its paint is the frame above.
    {
        DiagramEditorScreenState state;
        DiagramEditorInteraction in(state);
        state.doc.nodes = generate(2000).nodes;
        state.pan = {0, 0};
        state.selectedIds = {state.doc.nodes[1000].id};
        state.primaryId = state.selectedIds.first();
        const QPointF start = state.doc.nodes[1000].rect().center();
        in._onPanStart(diagram::PanDetails{start});
        std::vector<double> steps;
        QElapsedTimer t;
        for (int i = 0; i < rounds * 50; ++i) {
            const QPointF to = start + QPointF(i % 2 ? 3 : -3, i % 3);
            t.start();
            in._onPanUpdate(diagram::PanDetails{to});
            steps.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        in._onPanEnd();
        std::printf("\nOne move step with snapping, 2,000 nodes: median %.4f ms (%zu steps)\n", bench_support::median(steps),
                    steps.size());
    }
    return 0;
}
