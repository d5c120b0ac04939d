// The notes page editor on a page of 2,000 blocks of mixed text kinds: opening it (controllers,
// rows and the first offscreen paint) and one keystroke's restyle and relayout in its middle
// block, against a plain QTextEdit that loads the same page as Markdown through
// QTextDocument::setMarkdown and takes the same keystroke. The medians and both ratios are
// printed after the benchmarks.
//   block_page_editor_bench [--runs=R] [google benchmark flags]
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/theme/app_theme.h"
#include "domain/models/note.h"
#include "presentation/screens/notes/block_page_editor.h"

namespace {

constexpr int kBlocks = 2000;
int g_runs = 5;

Note bigPage() {
    Note n;
    n.id = QStringLiteral("bench");
    n.title = QStringLiteral("Bench page");
    const BlockType kinds[] = {BlockType::paragraph, BlockType::h2, BlockType::bullet, BlockType::numbered,
                               BlockType::todo,      BlockType::quote, BlockType::paragraph, BlockType::callout};
    for (int i = 0; i < kBlocks; ++i) {
        NoteBlock b;
        b.id = QStringLiteral("b%1").arg(i);
        b.type = kinds[i % std::size(kinds)];
        b.content = QStringLiteral("Line %1 with **bold**, *italic* and a [link](https://example.com/%1) in it").arg(i);
        n.blocks << b;
    }
    return n;
}

QString asMarkdown(const Note &n) {
    QString md;
    for (const NoteBlock &b : n.blocks) {
        switch (b.type) {
        case BlockType::h2: md += QStringLiteral("## "); break;
        case BlockType::bullet: md += QStringLiteral("- "); break;
        case BlockType::numbered: md += QStringLiteral("1. "); break;
        case BlockType::todo: md += QStringLiteral("- [ ] "); break;
        case BlockType::quote:
        case BlockType::callout: md += QStringLiteral("> "); break;
        default: break;
        }
        md += b.content + QStringLiteral("\n\n");
    }
    return md;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void typeX(QWidget *w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QApplication::sendEvent(w, &release);
}

std::vector<double> g_editorOpen, g_editorKey, g_plainOpen, g_plainKey;

void BM_Editor(benchmark::State &state) {
    const Note page = bigPage();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *editor = new BlockPageEditor(page, {}, {}, nullptr, nullptr);
        editor->resize(1100, 800);
        editor->show();
        QCoreApplication::processEvents();
        (void)editor->grab();
        g_editorOpen.push_back(t.nsecsElapsed() / 1e6);
        // Rows below the first screens are made as they scroll into view: bring the middle one in.
        editor->_scrollToBlock(page.blocks[kBlocks / 2].id);
        QCoreApplication::processEvents();
        QTextEdit *field = editor->fieldFor(page.blocks[kBlocks / 2].id);
        t.restart();
        typeX(field);
        QCoreApplication::processEvents();
        (void)field->grab();
        g_editorKey.push_back(t.nsecsElapsed() / 1e6);
        delete editor;
    }
}

void BM_PlainTextEdit(benchmark::State &state) {
    const QString md = asMarkdown(bigPage());
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        auto *edit = new QTextEdit;
        edit->resize(1100, 800);
        edit->document()->setMarkdown(md);
        edit->show();
        QCoreApplication::processEvents();
        (void)edit->grab();
        g_plainOpen.push_back(t.nsecsElapsed() / 1e6);
        QTextCursor c(edit->document()->findBlockByNumber(edit->document()->blockCount() / 2));
        edit->setTextCursor(c);
        t.restart();
        typeX(edit);
        QCoreApplication::processEvents();
        (void)edit->grab();
        g_plainKey.push_back(t.nsecsElapsed() / 1e6);
        delete edit;
    }
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--runs=", 7) == 0) g_runs = std::max(1, std::atoi(argv[i] + 7));
        else rest.push_back(argv[i]);
    }
    int restArgc = int(rest.size());
    QApplication app(restArgc, rest.data());
    AppTheme::apply(false);
    benchmark::RegisterBenchmark("editor/open_and_key", BM_Editor)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("qtextedit/open_and_key", BM_PlainTextEdit)->Iterations(g_runs)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&restArgc, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    const double eo = median(g_editorOpen), ek = median(g_editorKey), po = median(g_plainOpen), pk = median(g_plainKey);
    std::printf("open: editor %.1f ms, QTextEdit %.1f ms, ratio %.2f\n", eo, po, po > 0 ? eo / po : 0.0);
    std::printf("keystroke: editor %.2f ms, QTextEdit %.2f ms, ratio %.2f\n", ek, pk, pk > 0 ? ek / pk : 0.0);
    return 0;
}
