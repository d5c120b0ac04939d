#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/json_viewer/json_response_viewer.h"
#include "presentation/widgets/json_viewer/json_text_view.h"
#include "presentation/widgets/json_viewer/json_tree_view.h"
#include "support/qt_printers.h"

namespace json_response_viewer_test {

namespace {
const QString kExample = QStringLiteral(R"({"a":1,"b":[true,null]})");

struct Host {
    QWidget window;
    JsonResponseViewer *viewer;
    explicit Host(const QString &body, QWidget *trailing = nullptr) {
        window.resize(640, 420);
        auto *l = new QVBoxLayout(&window);
        l->setContentsMargins(0, 0, 0, 0);
        viewer = new JsonResponseViewer(body, trailing, &window);
        l->addWidget(viewer);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    JsonTreeView *tree() const { return viewer->tree(); }
    bool showsTree() const { return viewer->findChild<QStackedWidget *>()->currentWidget() == tree(); }
    bool visible(const char *name) const {
        auto *w = viewer->findChild<QWidget *>(name);
        return w && w->isVisibleTo(viewer);
    }
    void hoverAndClick(const QRect &target) {
        QTest::mouseMove(tree()->viewport(), target.center());
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, target.center());
    }
};

QStringList rowPaths(const JsonTreeView *tree) {
    QStringList out;
    for (const auto &r : tree->rows()) out << r.path;
    return out;
}
} // namespace

TEST(JsonResponseViewerTest, TheTreeShowsTheExampleAndAClickClosesAContainer) {
    Host host(kExample, new QPushButton("copy"));
    ASSERT_TRUE(host.showsTree());
    EXPECT_EQ(host.tree()->rows().size(), 7);
    EXPECT_EQ(host.tree()->gutterWidth(), 27);
    EXPECT_TRUE(host.visible("jsonModeSegments"));
    EXPECT_TRUE(host.visible("jsonExpandAll"));
    EXPECT_FALSE(host.visible("jsonNotJsonBadge"));
    EXPECT_FALSE(host.visible("jsonLargeIcon"));

    QTest::mouseClick(host.tree()->viewport(), Qt::LeftButton, {}, host.tree()->rowRect(2).center());
    EXPECT_EQ(rowPaths(host.tree()), QStringList({"$", "$.a", "$.b", "$"}));
    EXPECT_TRUE(host.tree()->rows()[2].collapsed);
    QTest::mouseClick(host.tree()->viewport(), Qt::LeftButton, {}, host.tree()->rowRect(1).center());
    EXPECT_EQ(host.tree()->rows().size(), 4) << "a leaf ignores taps";

    QStringList many;
    for (int i = 0; i < 12; ++i) many << QString::number(i);
    host.viewer->setBody("[" + many.join(',') + "]");
    EXPECT_EQ(host.tree()->gutterWidth(), 7 * 2 + 20);
}

TEST(JsonResponseViewerTest, CopyButtonsPutValueAndPathOnTheClipboard) {
    Host host(kExample);
    host.hoverAndClick(host.tree()->copyPathButton(3));
    EXPECT_EQ(QApplication::clipboard()->text(), "$.b[0]");
    EXPECT_EQ(FloatingMessage::current(host.viewer), "Path disalin: $.b[0]");
    host.hoverAndClick(host.tree()->copyValueButton(2));
    EXPECT_EQ(QApplication::clipboard()->text(), "[\n  true,\n  null\n]");
    EXPECT_EQ(FloatingMessage::current(host.viewer), "Value disalin");
    EXPECT_EQ(host.tree()->rows().size(), 7) << "the buttons do not toggle the row";
    host.viewer->setBody(R"({"s":"plain \"text\""})");
    host.viewer->copyValue(1);
    EXPECT_EQ(QApplication::clipboard()->text(), "plain \"text\"");
}

TEST(JsonResponseViewerTest, SearchCountsHitsAndClosingItClearsThem) {
    Host host(kExample);
    EXPECT_FALSE(host.visible("jsonSearchField"));
    QTest::mouseClick(host.viewer->findChild<QPushButton *>("jsonSearchButton"), Qt::LeftButton);
    ASSERT_TRUE(host.visible("jsonSearchField"));
    QTest::keyClicks(host.viewer->searchField(), " A ");
    EXPECT_EQ(host.viewer->matchText(), "1 cocok");
    host.viewer->searchField()->setText("zzz");
    EXPECT_EQ(host.viewer->matchText(), "0 cocok");
    QTest::mouseClick(host.viewer->findChild<QPushButton *>("jsonSearchButton"), Qt::LeftButton);
    EXPECT_FALSE(host.visible("jsonSearchField"));
    EXPECT_EQ(host.viewer->searchField()->text(), "");
    EXPECT_EQ(host.viewer->model().query(), "");
    EXPECT_FALSE(host.visible("jsonMatchCount"));
}

TEST(JsonResponseViewerTest, PrettyModeColoursTheTextAndRawModeDoesNot) {
    Host host(kExample);
    host.viewer->setMode(JsonViewMode::pretty);
    ASSERT_FALSE(host.showsTree());
    EXPECT_FALSE(host.visible("jsonSearchButton"));
    JsonTextView *text = host.viewer->textView();
    EXPECT_EQ(text->toPlainText(), "{\n  \"a\": 1,\n  \"b\": [\n    true,\n    null\n  ]\n}");
    text->colorVisibleLines();
    const QTextBlock member = text->document()->findBlockByNumber(1); //   "a": 1,
    const auto formats = member.layout()->formats();
    ASSERT_EQ(formats.size(), 2);
    EXPECT_EQ(member.text().mid(formats[0].start, formats[0].length), "\"a\":");
    EXPECT_EQ(formats[0].format.foreground().color(), QColor::fromRgba(AppTheme::isDark() ? 0xFF79C0FF : 0xFF0550AE));
    EXPECT_EQ(formats[1].format.foreground().color(), QColor::fromRgba(AppTheme::isDark() ? 0xFFFF7B72 : 0xFFCF222E));

    host.viewer->setMode(JsonViewMode::raw);
    EXPECT_EQ(text->toPlainText(), kExample);
    text->colorVisibleLines();
    EXPECT_TRUE(text->document()->firstBlock().layout()->formats().isEmpty());
}

TEST(JsonResponseViewerTest, ANewBodyKeepsTheModeAndABodyThatIsNotJsonGoesRaw) {
    Host host(kExample);
    host.viewer->setMode(JsonViewMode::pretty);
    host.viewer->setBody(R"({"x":2})");
    EXPECT_EQ(host.viewer->model().mode(), JsonViewMode::pretty);
    EXPECT_EQ(host.viewer->textView()->toPlainText(), "{\n  \"x\": 2\n}");

    host.viewer->setBody("<html>oops</html>");
    EXPECT_EQ(host.viewer->model().mode(), JsonViewMode::raw);
    EXPECT_TRUE(host.visible("jsonNotJsonBadge"));
    EXPECT_FALSE(host.visible("jsonModeSegments"));
    EXPECT_EQ(host.viewer->textView()->toPlainText(), "<html>oops</html>");
    host.viewer->setMode(JsonViewMode::tree);
    EXPECT_EQ(host.viewer->model().mode(), JsonViewMode::raw) << "no mode can be chosen";

    host.viewer->setBody(kExample);
    EXPECT_FALSE(host.showsTree());
    EXPECT_EQ(host.viewer->model().mode(), JsonViewMode::raw);

    host.viewer->setBody("");
    EXPECT_TRUE(host.visible("jsonEmptyBody"));
    EXPECT_EQ(host.viewer->findChild<QLabel *>("jsonEmptyBody")->text(), "(body kosong)");
}

TEST(JsonResponseViewerTest, ALargeBodyShowsItsMarkerUntilExpandAll) {
    QStringList items;
    for (int i = 0; i < 2000; ++i) items << QStringLiteral("{\"k\":%1}").arg(i);
    items << "0";
    Host host("[" + items.join(',') + "]");
    EXPECT_TRUE(host.visible("jsonLargeIcon"));
    EXPECT_EQ(host.tree()->rows().size(), 2003);
    QTest::mouseClick(host.viewer->findChild<QPushButton *>("jsonExpandAll"), Qt::LeftButton);
    EXPECT_FALSE(host.visible("jsonLargeIcon"));
    EXPECT_EQ(host.tree()->rows().size(), 6003);
    QTest::mouseClick(host.viewer->findChild<QPushButton *>("jsonCollapseAll"), Qt::LeftButton);
    EXPECT_FALSE(host.visible("jsonLargeIcon"));
    EXPECT_EQ(host.tree()->rows().size(), 2003);
    host.tree()->scrollToRow(2000);
    EXPECT_EQ(host.tree()->rowAt(host.tree()->rowRect(2000).center()), 2000);
}

// Qt lays out a wrapped line whole before the first frame; a long line is cut for display
// and wrapping goes off, while copies keep the body as received.
TEST(JsonResponseViewerTest, LongLinesAreCutForDisplayOnlyAndLargeTextDoesNotWrap) {
    constexpr qsizetype w = JsonTextView::kDisplayLineWidth;
    QString manyShort;
    for (int i = 0; i < 50000; ++i) manyShort += QStringLiteral("line %1 of a long log\n").arg(i, 5, 10, QChar('0'));
    const struct {
        const char *what;
        QString body;
        bool cut;
        bool wraps;
    } cases[] = {
        {"20 MiB on one line", QString(20 << 20, 'x'), true, false},
        {"one line one past the width", "<p>" + QString(w - 2, 'y'), true, false},
        {"a line exactly at the width", QString(w, 'z') + "\nshort", false, true},
        {"past the size, short lines", manyShort, true, false},
        {"small", "<html>oops</html>", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Host host(c.body);
        JsonTextView *text = host.viewer->textView();
        EXPECT_EQ(text->isCut(), c.cut);
        EXPECT_EQ(text->lineWrapMode() == QPlainTextEdit::WidgetWidth, c.wraps);
        qsizetype longest = 0;
        for (QTextBlock b = text->document()->firstBlock(); b.isValid(); b = b.next()) longest = std::max<qsizetype>(longest, b.length() - 1);
        EXPECT_LE(longest, w);
        if (c.body.count('\n') == 0) {
            EXPECT_EQ(text->toPlainText().remove('\n'), c.body);
        }
        EXPECT_EQ(JsonTextView::displayLines(c.body, w).remove('\n').size(), QString(c.body).remove('\n').size());
    }
    EXPECT_EQ(JsonTextView::displayLines("abcdefg\nhi\n", 3), "abc\ndef\ng\nhi\n");
}

} // namespace json_response_viewer_test
