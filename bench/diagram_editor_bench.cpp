// The diagram editor's core against the programs that do the same work, in one run:
// - auto layout of a generated layered graph (1,000 nodes, 2,000 connectors) and of a dense
//   300-node graph (each node to 3 later ones), against Graphviz `dot -Tplain` laying out the
//   same graphs written as DOT; and ours alone on a 300-node graph of 8,970 connectors (each
//   node to 30 later ones), where dot takes over 100 s, to show the layering stays bounded;
// - one edit on a 5,000-node, 7,500-connector document (the undo point's snapshot, then the
//   load of that snapshot), against `jq -c .` reading and writing the same text.
//
// Per-operation costs on both sides: ours is timed in this process around the operation
// alone; a peer's cost is its run on the graph or text minus its run on an empty one in the
// same round (start-up, library loading), both warm. The sides alternate their order round by
// round (--rounds=N, at least 5, after one warm-up round); medians are printed. The snapshot
// alone is printed too, against the 16 ms of one frame.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "bench_support.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

namespace {

std::unique_ptr<QTemporaryDir> g_dir;
bench_support::Alternation g_layered, g_dense, g_edit;
std::vector<double> g_snapshotMs;

// A deterministic stream of numbers, the same graph on every run.
struct Lcg {
    quint64 s = 42;
    quint32 next(quint32 below) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32((s >> 33) % below);
    }
};

diagram::Node box(int i, Lcg &rng) {
    diagram::Node n;
    n.id = QStringLiteral("n%1").arg(i);
    n.pos = QPointF(rng.next(6000), rng.next(6000));
    n.size = QSizeF(100, 60);
    n.label = QStringLiteral("Node %1").arg(i);
    return n;
}

// Layers of `width` nodes; each connector runs from a node to one a layer or two further on.
diagram::Document layered(int nodes, int edges, int width) {
    Lcg rng;
    diagram::Document d;
    for (int i = 0; i < nodes; ++i) d.nodes.append(box(i, rng));
    const int layers = nodes / width;
    for (int k = 0; k < edges; ++k) {
        const int layer = int(rng.next(quint32(layers - 1)));
        const int to = std::min(layers - 1, layer + 1 + int(rng.next(2)));
        d.edges.append(diagram::Edge(QStringLiteral("e%1").arg(k), QStringLiteral("n%1").arg(layer * width + int(rng.next(width))),
                                     QStringLiteral("n%1").arg(to * width + int(rng.next(width)))));
    }
    return d;
}

// Every node to `fanOut` later ones: no cycle, many paths.
diagram::Document dense(int nodes, int fanOut) {
    Lcg rng;
    diagram::Document d;
    for (int i = 0; i < nodes; ++i) d.nodes.append(box(i, rng));
    int k = 0;
    for (int i = 0; i + 1 < nodes; ++i)
        for (int f = 0; f < fanOut; ++f) {
            const int to = i + 1 + int(rng.next(quint32(nodes - i - 1)));
            d.edges.append(diagram::Edge(QStringLiteral("e%1").arg(k++), QStringLiteral("n%1").arg(i), QStringLiteral("n%1").arg(to)));
        }
    return d;
}

QString dotOf(const diagram::Document &d) {
    QString s = QStringLiteral("digraph G {\nnode [shape=box,width=1.39,height=0.83,fixedsize=true];\n");
    for (const auto &n : d.nodes) s += n.id + QStringLiteral(";\n");
    for (const auto &e : d.edges) s += e.from + QStringLiteral(" -> ") + e.to + QStringLiteral(";\n");
    return s + QStringLiteral("}\n");
}

QString writeFile(const QString &name, const QByteArray &bytes) { return bench_support::writeFile(g_dir->filePath(name), bytes); }

double peerMs(const QString &program, const QStringList &args, const QString &in, const QString &empty) {
    return bench_support::peerWorkMs(program, args, in, empty, g_dir->filePath(QStringLiteral("out")));
}

struct NoTimerPlatform : DiagramEditorPlatform {
    qint64 nowMs() override { return 0; }
    void startTimer(int, std::function<void()>) override {}
    void cancelTimer() override {}
    bool timerPending() const override { return false; }
    Qt::KeyboardModifiers keyboardModifiers() override { return Qt::NoModifier; }
};

void layoutGroup(benchmark::State &state, bench_support::Alternation &alt, const diagram::Document &graph, const QString &name) {
    const QString dot = writeFile(name + QStringLiteral(".dot"), dotOf(graph).toUtf8());
    const QString emptyDot = writeFile(QStringLiteral("empty.dot"), "digraph G {}\n");
    DiagramEditorScreenState editor(std::make_unique<NoTimerPlatform>());
    bench_support::alternate(state, alt,
                             {{"_autoLayout", [&] {
                                   editor.doc = graph;
                                   QElapsedTimer t;
                                   t.start();
                                   editor._autoLayout();
                                   return double(t.nsecsElapsed()) / 1e6;
                               }},
                              {"dot -Tplain", [&] { return peerMs(QStringLiteral("dot"), {QStringLiteral("-Tplain")}, dot, emptyDot); }}});
}

void BM_LayeredLayout(benchmark::State &state) { layoutGroup(state, g_layered, layered(1000, 2000, 50), QStringLiteral("layered")); }
void BM_DenseLayout(benchmark::State &state) { layoutGroup(state, g_dense, dense(300, 3), QStringLiteral("dense")); }

void BM_Edit(benchmark::State &state) {
    DiagramEditorScreenState editor(std::make_unique<NoTimerPlatform>());
    editor.doc = layered(5000, 7500, 100);
    const QString text = json::dump(editor._toJson(false));
    const QString file = writeFile(QStringLiteral("doc.json"), text.toUtf8());
    const QString emptyJson = writeFile(QStringLiteral("empty.json"), "{}");
    bench_support::alternate(state, g_edit,
                             {{"snapshot + load", [&] {
                                   QElapsedTimer t;
                                   t.start();
                                   editor._pushUndo();
                                   const double snap = double(t.nsecsElapsed()) / 1e6;
                                   const auto parsed = json::parse(editor.undoList().last());
                                   if (!parsed) return -1.0;
                                   editor._loadJson(*parsed, DiagramLoad::snapshot);
                                   g_snapshotMs.push_back(snap);
                                   return double(t.nsecsElapsed()) / 1e6;
                               }},
                              {"jq -c .", [&] { return peerMs(QStringLiteral("jq"), {QStringLiteral("-c"), QStringLiteral(".")}, file, emptyJson); }}});
}

void report(const char *title, const bench_support::Alternation &alt, const std::string &a, const std::string &b) {
    std::printf("\n%s (%zu rounds after the warm-up)\n", title, alt.rounds());
    for (const auto &[side, times] : alt.times) std::printf("  %-24s median %9.2f ms\n", side.c_str(), alt.medianOf(side));
    std::printf("  median of the per-round ratios %.2f\n", alt.medianRatio(a, b));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rounds = qMax(5, bench_support::intFlag(argc, argv, "rounds", 7));
    g_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/wf_diagram_bench-XXXXXX"));
    using Group = void (*)(benchmark::State &);
    const std::pair<const char *, Group> groups[] = {
        {"diagram/layout_layered_1000", BM_LayeredLayout}, {"diagram/layout_dense_300", BM_DenseLayout}, {"diagram/edit_5000", BM_Edit}};
    for (const auto &[name, fn] : groups) benchmark::RegisterBenchmark(name, fn)->Iterations(rounds + 1)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::printf("\nTime ratios, ours / peer (below 1 is faster)\n");
    report("Layered graph, 1,000 nodes and 2,000 connectors: _autoLayout / dot -Tplain", g_layered, "_autoLayout", "dot -Tplain");
    report("Dense graph, 300 nodes and 897 connectors: _autoLayout / dot -Tplain", g_dense, "_autoLayout", "dot -Tplain");
    report("One edit of 5,000 nodes and 7,500 connectors: snapshot + load / jq -c .", g_edit, "snapshot + load", "jq -c .");
    std::printf("  the snapshot alone: median %.2f ms (one frame: 16 ms)\n", bench_support::median(g_snapshotMs));

    DiagramEditorScreenState editor(std::make_unique<NoTimerPlatform>());
    const diagram::Document densest = dense(300, 30);
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        editor.doc = densest;
        QElapsedTimer t;
        t.start();
        editor._autoLayout();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("\n_autoLayout alone, 300 nodes and 8,970 connectors: median %.2f ms over %d runs\n", bench_support::median(times), rounds);
    return 0;
}
