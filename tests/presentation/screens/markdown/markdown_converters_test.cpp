#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "presentation/screens/markdown/markdown_converters.h"

namespace markdown_converters_test {

using mdview::DocumentStats;
using mdview::MarkdownToHtml;
using mdview::MarkdownToRtf;

TEST(MarkdownStrip, FollowsTheThirteenSteps) {
    const struct {
        const char *name;
        QString in;
        QString out;
    } cases[] = {
        {"heading marker", "# Title", "Title"},
        {"bold and italic", "a **bold** and *it* word", "a bold and it word"},
        {"link and image", "see [docs](http://x) and ![logo](a.png)", "see docs and logo"},
        {"fence with its content", "before\n```js\nconst x = 1;\n```\nafter", "before\n\nafter"},
        {"unclosed fence keeps its code", "```js\ncode", "js\ncode"},
        {"task item", "- [x] done", "done"},
        {"asterisk bullet", "* item", "\u2022 item"},
        {"numbered item", "3. third", "third"},
        {"quote marker", "> said", "said"},
        {"table pipes", "| a | b |", "a   b"},
        {"strike-through", "~~gone~~ here", "gone here"},
        // "\s" takes line feeds: the blank line before a list item goes with its marker.
        {"blank line before a bullet", "para\n\n- item", "para\n\u2022 item"},
        {"rule swallows the blank after it", "a\n---\n\nb", "a\n---\nb"},
    };
    for (const auto &c : cases) EXPECT_EQ(MarkdownToHtml::stripMarkdown(c.in), c.out) << c.name;
}

TEST(MarkdownStats, CountsWordsCharactersAndMinutes) {
    auto words = [](int n) {
        QStringList w;
        for (int i = 0; i < n; ++i) w << QStringLiteral("w");
        return w.join(QLatin1Char(' '));
    };
    const struct {
        const char *name;
        QString text;
        int chars, wordCount, minutes;
    } cases[] = {
        {"empty", "", 0, 0, 0},
        {"white space", "  \n\t ", 0, 0, 0},
        {"200 words", words(200), 399, 200, 1},
        {"201 words", words(201), 401, 201, 2},
        {"emoji counts two units", QStringLiteral("hi \U0001F600"), 5, 2, 1},
        {"code adds nothing", "```\nlots of code words here\n```", 0, 0, 0},
    };
    for (const auto &c : cases) {
        const DocumentStats s = DocumentStats::of(c.text);
        EXPECT_EQ(s.charCount, c.chars) << c.name;
        EXPECT_EQ(s.wordCount, c.wordCount) << c.name;
        EXPECT_EQ(s.readingMinutes, c.minutes) << c.name;
    }
    EXPECT_EQ(DocumentStats::of(words(250000)).readingMinutes, 999);
}

TEST(MarkdownHtml, ConvertsTheGitHubExtensions) {
    const struct {
        const char *name;
        QString in;
        QStringList has;
    } cases[] = {
        {"table", "| a | b |\n|---|---|\n| 1 | 2 |", {"<table>", "<th>a</th>", "<td>2</td>"}},
        {"task list", "- [x] done\n- [ ] open", {"checked=\"\"", "type=\"checkbox\""}},
        {"footnote", "text[^1]\n\n[^1]: the note", {"footnote-ref", "class=\"footnotes\"", "the note"}},
        {"strike-through", "~~gone~~", {"<del>gone</del>"}},
        {"bare address", "see www.example.com now", {"<a href=\"http://www.example.com\">www.example.com</a>"}},
        {"raw html", "a <kbd>b</kbd>", {"<kbd>b</kbd>"}},
        {"escaped text", "1 < 2 & `a<b`", {"1 &lt; 2 &amp;", "<code>a&lt;b</code>"}},
    };
    for (const auto &c : cases) {
        const QString html = MarkdownToHtml::convert(c.in);
        for (const QString &part : c.has) EXPECT_TRUE(html.contains(part)) << c.name << ": " << part.toStdString() << " in " << html.toStdString();
        EXPECT_TRUE(html.endsWith('\n')) << c.name;
    }
    EXPECT_EQ(MarkdownToHtml::convert(QString()), "\n");
}

QString goldenPage(const QString &title, const QString &body) {
    return QStringLiteral(R"(<!DOCTYPE html>
<html lang="id">
<head>
  <meta charset="UTF-8">
  <meta name="viewport" content="width=device-width, initial-scale=1.0">
  <title>%1</title>
  <style>
    :root { --accent: #6366f1; }
    * { box-sizing: border-box; margin: 0; padding: 0; }
    body { font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif;
           font-size: 16px; line-height: 1.7; color: #1e293b;
           max-width: 820px; margin: 40px auto; padding: 0 20px; }
    h1,h2,h3,h4,h5,h6 { font-weight: 700; margin: 1.4em 0 0.5em;
                          color: #0f172a; line-height: 1.3; }
    h1 { font-size: 2rem; border-bottom: 2px solid var(--accent); padding-bottom: 8px; }
    h2 { font-size: 1.4rem; } h3 { font-size: 1.1rem; }
    p { margin: 0.8em 0; }
    a { color: var(--accent); text-decoration: none; }
    a:hover { text-decoration: underline; }
    code { background: #f1f5f9; border-radius: 4px; padding: 2px 6px;
           font-family: "JetBrains Mono", "Fira Code", monospace; font-size: 0.9em; }
    pre { background: #0d1117; border-radius: 10px; padding: 18px;
          overflow-x: auto; margin: 1em 0; }
    pre code { background: none; color: #e2e8f0; padding: 0; font-size: 0.88em; }
    blockquote { border-left: 4px solid var(--accent); margin: 1em 0;
                 padding: 8px 16px; background: #f8fafc; border-radius: 0 8px 8px 0; }
    ul, ol { margin: 0.8em 0 0.8em 1.6em; }
    li { margin: 0.3em 0; }
    table { border-collapse: collapse; width: 100%; margin: 1em 0; }
    th { background: var(--accent); color: white; padding: 10px 14px; text-align: left; }
    td { padding: 9px 14px; border-bottom: 1px solid #e2e8f0; }
    tr:nth-child(even) { background: #f8fafc; }
    hr { border: none; border-top: 2px solid #e2e8f0; margin: 1.5em 0; }
    img { max-width: 100%; border-radius: 8px; }
    strong { font-weight: 700; }
    em { font-style: italic; }
    del { text-decoration: line-through; color: #94a3b8; }
    input[type=checkbox] { margin-right: 6px; }
    .footer { margin-top: 40px; padding-top: 16px; border-top: 1px solid #e2e8f0;
              font-size: 12px; color: #94a3b8; text-align: center; }
  </style>
</head>
<body>
%2
<div class="footer">Diekspor dengan Vu Rovadu — Wrenfold</div>
</body>
</html>)")
        .arg(title, body);
}

TEST(MarkdownHtml, FullPageMatchesTheGoldenPage) {
    // An empty document: the converter's lone line feed leaves an empty line before the footer.
    EXPECT_EQ(MarkdownToHtml::convertFull(QString(), "Untitled.md"), goldenPage("Untitled.md", "\n"));
    EXPECT_EQ(MarkdownToHtml::convertFull("# Hi", "a.md"), goldenPage("a.md", "<h1>Hi</h1>\n"));
    // A title cannot put markup into the page.
    EXPECT_EQ(MarkdownToHtml::convertFull(QString(), "R&D <x></title><script>"),
              goldenPage("R&amp;D &lt;x&gt;&lt;/title&gt;&lt;script&gt;", "\n"));
    EXPECT_EQ(goldenPage("t", "\n").count('\n'), 47);
}

TEST(MarkdownRtf, WritesTheRuleTable) {
    const QString head = "{\\rtf1\\ansi\\deff0\n{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\n{\\colortbl ;\\red99\\green102\\blue241;}\n\\f0\\fs24\n";
    const struct {
        const char *name;
        QString in;
        QString body;
    } cases[] = {
        {"heading 1", "# Title", "\\fs36\\b Title\\b0\\fs24\\par\n"},
        {"heading 2 and 3", "## A\n### B", "\\fs30\\b A\\b0\\fs24\\par\n\\fs26\\b B\\b0\\fs24\\par\n"},
        {"heading 4 stays a paragraph", "#### Deep", "#### Deep\\par\n"},
        {"inline marks", "**b** *i* `c` ~~s~~", "\\b b\\b0  \\i i\\i0  \\f1 c\\f0  \\strike s\\strike0 \\par\n"},
        {"code block escapes", "```c\n{a}\\b\n```", "\\f1\\fs20\n\\{a\\}\\\\b\\line\n\\f0\\fs24\n"},
        {"empty line", "", "\\par\n"},
        {"rule", "  ---  ", "\\brdrb\\brdrs\\par\n"},
        {"quote", "> said", "\\li720\\i said\\i0\\li0\\par\n"},
        {"bullet", "- item", "\\li360\\bullet item\\par\n"},
        {"numbered keeps its number", "1. one", "1. one\\par\n"},
        {"non-ASCII as Unicode escapes", QStringLiteral("é — ü"), "\\u233? \\u8212? \\u252?\\par\n"},
        {"outside the BMP as two units", QStringLiteral("\U0001F600"), "\\u-10179?\\u-8704?\\par\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(MarkdownToRtf::convert(c.in), head + c.body + "}\n") << c.name;
}

TEST(MarkdownRtf, UnrtfReadsTheAccentsBack) {
    const QString unrtf = QStandardPaths::findExecutable("unrtf");
    ASSERT_FALSE(unrtf.isEmpty()) << "unrtf missing (scripts/install-deps.sh)";
    QTemporaryDir dir;
    const QString path = dir.filePath("doc.rtf");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(MarkdownToRtf::convert(QStringLiteral("é — ü")).toLatin1());
    f.close();
    QProcess p;
    // unrtf's text output is ASCII only; its HTML names the characters it read.
    p.start(unrtf, {"--html", path});
    ASSERT_TRUE(p.waitForFinished(20000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const qsizetype e = out.indexOf("&eacute;"), dash = out.indexOf("&mdash;"), u = out.indexOf("&uuml;");
    EXPECT_TRUE(e >= 0 && dash > e && u > dash) << out.toStdString();
}

} // namespace markdown_converters_test
