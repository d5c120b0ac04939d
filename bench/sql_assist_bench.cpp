// The SQL console's typing help on large inputs, in one run: colouring a 1 MB generated script
// in full and after one keystroke, against Pygments' SQL lexer on the same text (pygments.lex
// timed inside a small Python driver), and the time from a keystroke to a shown suggestion list
// with 1,000 tables of 50 columns each (no server: the names are given).
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "domain/services/sql_editor/sql_assist.h"
#include "presentation/screens/sql_editor/sql_highlighting_controller.h"
#include "presentation/screens/sql_editor/sql_suggestion_list.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString script() {
    QString out;
    int i = 0;
    while (out.size() < 1024 * 1024) {
        out += QStringLiteral("-- report %1\nSELECT o.id, o.total, c.name, 'it''s %1' AS note FROM orders o\n"
                              "  JOIN customers c ON c.id = o.custid /* joined */\n  WHERE o.total > %1.5 AND c.name LIKE \"%%x\"\n"
                              "  ORDER BY o.id LIMIT 10;\n")
                   .arg(i++);
    }
    return out;
}

const char *const kDriver = R"(import sys, time
from pygments import lex
from pygments.lexers import get_lexer_by_name
lexer = get_lexer_by_name('sql')
text = open(sys.argv[1], encoding='utf-8').read()
times = []
for _ in range(int(sys.argv[2])):
    t = time.perf_counter()
    for _tok in lex(text, lexer):
        pass
    times.append(time.perf_counter() - t)
times.sort()
print(times[len(times) // 2] * 1000.0)
)";

double pygmentsMs(const QString &text, int runs) {
    QTemporaryDir dir;
    QFile driver(dir.filePath(QStringLiteral("driver.py")));
    QFile input(dir.filePath(QStringLiteral("script.sql")));
    if (!driver.open(QIODevice::WriteOnly) || !input.open(QIODevice::WriteOnly)) return -1;
    driver.write(kDriver);
    driver.close();
    input.write(text.toUtf8());
    input.close();
    QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    QProcess p;
    p.start(python, {driver.fileName(), input.fileName(), QString::number(runs)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return -1;
    bool ok = false;
    const double ms = p.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? ms : -1;
}

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int runs = 5;
    const QString text = script();

    std::vector<double> full, tokenise;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        (void)SqlAssist::spans(text);
        tokenise.push_back(double(t.nsecsElapsed()) / 1e6);
        QTextDocument doc;
        doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
        doc.setPlainText(text);
        auto *h = new SqlHighlightingController(&doc);
        t.restart();
        h->rehighlight();
        full.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    QTextDocument doc;
    doc.setDocumentLayout(new QPlainTextDocumentLayout(&doc));
    doc.setPlainText(text);
    auto *h = new SqlHighlightingController(&doc);
    h->rehighlight();
    std::vector<double> key;
    QTextCursor c(&doc);
    for (int i = 0; i < 21; ++i) {
        c.setPosition(int(text.size() / 2) + i);
        QElapsedTimer t;
        t.start();
        c.insertText(QStringLiteral("x"));
        key.push_back(double(t.nsecsElapsed()) / 1e6);
        c.deletePreviousChar();
    }

    QStringList tables;
    QHash<QString, QStringList> columns;
    for (int i = 0; i < 1000; ++i) {
        const QString t = QStringLiteral("table_%1").arg(i, 4, 10, QLatin1Char('0'));
        tables << t;
        QStringList cols;
        for (int k = 0; k < 50; ++k) cols << QStringLiteral("col_%1_%2").arg(i).arg(k);
        columns.insert(t, cols);
    }
    QWidget window;
    window.resize(1100, 760);
    window.show();
    SqlSuggestionList list(&window);
    const QString query = QStringLiteral("SELECT * FROM table_0042 a JOIN table_0777 b ON a.id = b.id WHERE ta");
    std::vector<double> suggest;
    for (int i = 0; i < 21; ++i) {
        QElapsedTimer t;
        t.start();
        const auto s = SqlAssist::suggest(query, int(query.size()), tables, columns);
        list.showAt(s.items, -1, QPoint(200, 200));
        QCoreApplication::processEvents();
        suggest.push_back(double(t.nsecsElapsed()) / 1e6);
    }

    const double ours = median(full);
    const double theirs = pygmentsMs(text, 3);
    std::printf("1 MB SQL script (%lld characters)\n", static_cast<long long>(text.size()));
    std::printf("  tokenise whole text      %8.1f ms\n", median(tokenise));
    std::printf("  colour in full           %8.1f ms\n", ours);
    std::printf("  one keystroke, re-colour %8.2f ms\n", median(key));
    if (theirs < 0)
        std::printf("  Pygments sql lexer       n/a\n");
    else
        std::printf("  Pygments sql lexer       %8.1f ms   ratio %.1fx\n", theirs, theirs / ours);
    std::printf("keystroke to suggestion list (1,000 tables x 50 columns) %.2f ms\n", median(suggest));
    return 0;
}
