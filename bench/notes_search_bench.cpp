// Search-as-you-type in the Notes sidebar over a store of 5,000 pages (about 50 MB of text): the
// time from one keystroke in the search field to the filtered sidebar painted offscreen, against
// `rg -i -l QUERY` over the same pages written out as Markdown files, one per page.
//   notes_search_bench [--runs=R] [google benchmark flags]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "bench_support.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/notes_screen.h"

namespace {

constexpr int kPages = 5000;
constexpr int kBlocksPerPage = 20;
int g_runs = 9;
// Typed one key at a time; the last key is the timed one.
const QString kQuery = QStringLiteral("zephyrine");

const char *const kWords[] = {"alpha", "budget", "client", "deploy", "estimate", "feature", "gateway", "handover",
                              "invoice", "journal", "kernel", "ledger", "meeting", "network", "outline", "pipeline",
                              "quarter", "release", "schema", "ticket", "update", "vendor", "webhook", "yield"};

QList<Note> bigStore(qint64 &chars) {
    QList<Note> pages;
    chars = 0;
    quint32 seed = 12345;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int p = 0; p < kPages; ++p) {
        Note n;
        n.id = newNoteId();
        n.title = QStringLiteral("Page %1 %2").arg(p).arg(QString::fromLatin1(kWords[p % std::size(kWords)]));
        n.createdAt = n.updatedAt = NoteTime::now();
        n.sortOrder = p;
        for (int b = 0; b < kBlocksPerPage; ++b) {
            NoteBlock block;
            block.id = newNoteId();
            block.type = b % 5 == 0 ? BlockType::h2 : BlockType::paragraph;
            QString text;
            while (text.size() < 500) text += QString::fromLatin1(kWords[next() % std::size(kWords)]) + QLatin1Char(' ');
            // About one page in a hundred holds the searched word.
            if (p % 97 == 3 && b == 7) text += QStringLiteral("Zephyrine ");
            block.content = text;
            chars += text.size();
            n.blocks << block;
        }
        pages << n;
    }
    return pages;
}

struct SearchBench {
    QTemporaryDir dir;
    qint64 chars = 0;
    QList<Note> pages = bigStore(chars);
    std::unique_ptr<NotesProvider> provider;
    NotesScreen *screen = nullptr;
    QString mdDir;
    SearchBench() {
        Keychain::setInstance(std::make_unique<FileKeychain>(dir.filePath(QStringLiteral("keys"))));
        provider = std::make_unique<NotesProvider>();
        async::waitFor(provider->load(), 60000);
        async::waitFor(provider->restoreAll(pages), 120000);
        mdDir = dir.filePath(QStringLiteral("md"));
        QDir().mkpath(mdDir);
        for (const Note &n : pages) {
            QString md = QStringLiteral("# ") + n.title + QStringLiteral("\n\n");
            for (const NoteBlock &b : n.blocks) md += (b.type == BlockType::h2 ? QStringLiteral("## ") : QString()) + b.content + "\n\n";
            QFile f(mdDir + QLatin1Char('/') + n.id + QStringLiteral(".md"));
            f.open(QIODevice::WriteOnly);
            f.write(md.toUtf8());
        }
        screen = new NotesScreen(*provider);
        screen->resize(1100, 760);
        screen->show();
        QCoreApplication::processEvents();
    }
};
SearchBench &benchState() {
    static SearchBench b;
    return b;
}
bench_support::Results g_results;

void typeKey(QWidget *w, QChar c) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &release);
}

void BM_SidebarSearch(benchmark::State &state) {
    auto &b = benchState();
    QLineEdit *field = b.screen->searchField();
    std::vector<double> times;
    int found = 0;
    for (auto _ : state) {
        // Untimed: the field holds all but the last letter, as while typing.
        field->setText(kQuery.chopped(1));
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        typeKey(field, kQuery.back());
        QCoreApplication::processEvents();
        (void)b.screen->sidebar()->grab();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
        found = int(b.screen->resultTitles().size());
    }
    state.counters["found"] = found;
    g_results["sidebar"] = {bench_support::median(times), found};
}

void BM_Ripgrep(benchmark::State &state) {
    auto &b = benchState();
    bench_support::measure(state, g_results, "rg", [&] {
        const auto r = bench_support::runTool(QStringLiteral("rg"), {QStringLiteral("-i"), QStringLiteral("-l"), kQuery, b.mdDir});
        if (r.exitCode < 0) return -1;
        return int(r.out.count('\n'));
    });
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    g_runs = std::max(1, bench_support::intFlag(argc, argv, "runs", g_runs));
    QApplication app(argc, argv);
    AppTheme::apply(false);
    benchmark::RegisterBenchmark("notes/sidebar_search_keystroke", BM_SidebarSearch)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("rg/-i -l", BM_Ripgrep)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::printf("\nNotes search, %d pages (%.1f MB of text), load average %.1f:\n", kPages,
                double(benchState().chars) / 1e6, bench_support::loadAverage());
    bench_support::printRatio(g_results, "keystroke to painted sidebar vs rg -i -l", "sidebar", "rg");
    delete benchState().screen;
    async::waitFor(benchState().provider->flush(), 60000);
    QDir(AppPaths::applicationSupport()).removeRecursively();
    benchmark::Shutdown();
    return 0;
}
