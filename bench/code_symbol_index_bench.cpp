// The workspace symbol index over a generated project of 4,000 source files of mixed families,
// compared on the same tree and run with universal-ctags (`ctags -R -f TAGS DIR`) and, for the
// bare walk, with `rg --files DIR`. Every run is warm (page cache); the medians, the ratios and
// the machine's load are printed at the end.
//   code_symbol_index_bench [--files=N] [--kb=average file size] [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "domain/services/code_editor/code_symbol_index.h"

namespace {

struct Family {
    const char *extension;
    const char *classLine;  // %s: a name
    const char *methodLine; // %s: a name
    const char *functionLine;
    const char *close;
};

const std::vector<Family> kFamilies = {
    {".php", "class %s extends Model {", "    public function %s($request) {", "function %s($a, $b) {", "}"},
    {".ts", "export class %s {", "  async %s(input: string) {", "export function %s(a: number) {", "}"},
    {".js", "class %s {", "  %s(req, res) {", "const %s = async (req) => {", "}"},
    {".py", "class %s:", "    def %s(self, value):", "def %s(a, b):", ""},
    {".go", "type %s struct {", "func (s *Server) %s() error {", "func %s(ctx context.Context) {", "}"},
    {".dart", "class %s extends StatelessWidget {", "  Widget %s(BuildContext context) {", "void %s() {", "}"},
    {".java", "public class %s {", "    public String %s(int id) {", "    static void %s() {", "}"},
    {".c", "struct %s {", "static int %s(int a, int b) {", "int %s(void) {", "}"},
    {".rb", "class %s", "  def %s(value)", "def %s", "end"},
    {".rs", "pub struct %s {", "    pub fn %s(&self) -> u32 {", "fn %s() {", "}"},
    {".kt", "class %s {", "    fun %s(id: Int) {", "fun %s() {", "}"},
    {".sql", "CREATE TABLE IF NOT EXISTS `%s` (", "  %s_id INT NOT NULL,", "CREATE VIEW %s AS", ");"},
};

const std::vector<std::string> kWords = {"value",   "result",  "index",   "count",  "buffer", "config", "session",
                                         "request", "handler", "status",  "render", "widget", "layout", "cursor",
                                         "stream",  "socket",  "timeout", "retry",  "cache",  "query",  "table"};

struct Tree {
    QTemporaryDir dir;
    qint64 bytes = 0;
    int files = 0;
};

Tree *g_tree = nullptr;
bench_support::Results g_results; // median ms, items found

std::string fill(const char *pattern, const std::string &name) {
    std::string s(pattern);
    const size_t at = s.find("%s");
    if (at != std::string::npos) s.replace(at, 2, name);
    return s;
}

void generate(Tree &tree, int files, int averageKb) {
    std::mt19937 rng(20240612);
    std::uniform_int_distribution<int> word(0, int(kWords.size()) - 1), size(averageKb * 512, averageKb * 1536);
    std::string text;
    for (int i = 0; i < files; ++i) {
        const Family &f = kFamilies[size_t(i) % kFamilies.size()];
        const QString folder = QStringLiteral("%1/pkg%2/mod%3").arg(tree.dir.path()).arg(i % 12).arg((i / 12) % 20);
        QDir().mkpath(folder);
        const int target = size(rng);
        text.clear();
        int n = 0;
        while (int(text.size()) < target) {
            const std::string base = kWords[size_t(word(rng))] + std::to_string(n++);
            text += fill(f.classLine, "C" + base) + "\n";
            for (int m = 0; m < 4; ++m) {
                text += fill(f.methodLine, kWords[size_t(word(rng))] + std::to_string(m)) + "\n";
                for (int l = 0; l < 6; ++l)
                    text += "        let " + kWords[size_t(word(rng))] + " = " + kWords[size_t(word(rng))] + "(" +
                            std::to_string(l) + "); // " + kWords[size_t(word(rng))] + "\n";
                if (*f.close) text += std::string("    ") + f.close + "\n";
            }
            if (*f.close) text += std::string(f.close) + "\n";
            text += fill(f.functionLine, "make_" + base) + "\n    return 0;\n";
            if (*f.close) text += std::string(f.close) + "\n";
        }
        QFile out(QStringLiteral("%1/file%2%3").arg(folder).arg(i).arg(QString::fromLatin1(f.extension)));
        if (!out.open(QIODevice::WriteOnly)) qFatal("cannot write the tree");
        out.write(text.data(), qint64(text.size()));
        tree.bytes += qint64(text.size());
    }
    tree.files = files;
}

void BM_Index(benchmark::State &state) {
    const SymbolIndexParams params = SymbolIndexParams::forRoot(g_tree->dir.path());
    buildSymbolIndexSync(params); // warm-up
    bench_support::measure(state, g_results, "index", [&] {
        const SymbolIndexResult r = buildSymbolIndexSync(params);
        if (r.fileCount != g_tree->files) std::fprintf(stderr, "read %d of %d files\n", r.fileCount, g_tree->files);
        return int(r.symbols.size());
    });
}

void BM_Ctags(benchmark::State &state) {
    const QString ctags = QStandardPaths::findExecutable(QStringLiteral("ctags"));
    if (ctags.isEmpty()) return state.SkipWithError("ctags not installed (scripts/install-deps.sh --bench)");
    const QString tags = g_tree->dir.filePath(QStringLiteral("../wf_bench_tags"));
    const QStringList args = {QStringLiteral("-R"), QStringLiteral("-f"), tags, g_tree->dir.path()};
    bench_support::runTool(ctags, args); // warm-up
    bench_support::measure(state, g_results, "ctags", [&] {
        if (bench_support::runTool(ctags, args).exitCode != 0) return -1;
        QFile f(tags);
        if (!f.open(QIODevice::ReadOnly)) return -1;
        int lines = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (!line.isEmpty() && !line.startsWith("!_")) ++lines;
        return lines;
    });
    QFile::remove(tags);
}

void BM_RgFiles(benchmark::State &state) {
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty()) return state.SkipWithError("rg not installed");
    const QStringList args = {QStringLiteral("--files"), g_tree->dir.path()};
    bench_support::runTool(rg, args);
    bench_support::measure(state, g_results, "rg --files", [&] { return int(bench_support::runTool(rg, args).out.count('\n')); });
}

void BM_Walk(benchmark::State &state) {
    // The walk alone: every entry is listed and every source's size taken, but none is read (so
    // the count is 0), as rg --files lists without reading.
    SymbolIndexParams params = SymbolIndexParams::forRoot(g_tree->dir.path());
    bench_support::measure(state, g_results, "walk only", [&] {
        params.maxFileBytes = 0;
        return buildSymbolIndexSync(params).fileCount;
    });
}

void printRatios() {
    std::printf("\nmedian of the warm runs, %d files, %.1f MB, load average %.2f on %d cores\n", g_tree->files,
                double(g_tree->bytes) / 1048576.0, bench_support::loadAverage(), QThread::idealThreadCount());
    bench_support::printRatio(g_results, "index / ctags -R", "index", "ctags");
    bench_support::printRatio(g_results, "walk only / rg --files", "walk only", "rg --files");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int files = bench_support::intFlag(argc, argv, "files", 4000);
    const int kb = bench_support::intFlag(argc, argv, "kb", 8);
    const int iterations = bench_support::intFlag(argc, argv, "runs", 5);
    Tree tree;
    g_tree = &tree;
    QElapsedTimer gen;
    gen.start();
    generate(tree, files, kb);
    std::printf("tree: %d files, %.1f MB, generated in %.1f s\n", tree.files, double(tree.bytes) / 1048576.0,
                double(gen.elapsed()) / 1000.0);
    auto tune = [iterations](benchmark::internal::Benchmark *b) {
        b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
    };
    tune(benchmark::RegisterBenchmark("code_symbol_index/ours", BM_Index));
    tune(benchmark::RegisterBenchmark("code_symbol_index/ctags_R", BM_Ctags));
    tune(benchmark::RegisterBenchmark("code_symbol_index/walk_only", BM_Walk));
    tune(benchmark::RegisterBenchmark("code_symbol_index/rg_files", BM_RgFiles));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatios();
    return 0;
}
