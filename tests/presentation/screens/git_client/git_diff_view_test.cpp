#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_client_screen_state.h"
#include "domain/services/git/git_parse.h"
#include "platform/file_reveal.h"
#include "presentation/screens/git_client/git_client_view_adapter.h"
#include "presentation/screens/git_client/git_diff_view.h"
#include "presentation/screens/git_client/git_graph_painter.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/git_repo.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace git_diff_view_test {

namespace {

using testawait::await;

class DiffViewTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        host.resize(1000, 520);
        auto *box = new QVBoxLayout(&host);
        box->setContentsMargins(0, 0, 0, 0);
        view = new GitDiffView(&state, &adapter, &host);
        box->addWidget(view);
        host.show();
        repo.write("f.txt", "one\ntwo\nthree\nfour\n");
        repo.write("g.txt", "g\n");
        repo.commitAll("first");
        repo.write("f.txt", "one\nTWO\nthree\nFOUR\n");
        repo.write("g.txt", "G\n");
        await(state.openPath(repo.path));
        await(state.showFileDiff("f.txt"));
        QApplication::processEvents();
    }
    void TearDown() override { FileReveal::setHandlerForTesting({}); }

    QPushButton *button(const char *name) const { return view->findChild<QPushButton *>(name); }
    // The body row that shows diff line `text`.
    int rowOf(const QString &text) const {
        const int raw = int(state.diffText.split(u'\n').indexOf(text));
        const QList<DiffRow> rows = GitParse::parseDiff(state.diffText);
        for (int i = 0; i < int(rows.size()); ++i)
            if (rows[i].rawIndex == raw) return i;
        return -1;
    }
    void clickRow(int row) {
        QTest::mouseClick(view->body()->viewport(), Qt::LeftButton, {}, view->body()->rowRect(row).center());
    }

    testgit::Repo repo;
    QWidget host;
    GitClientViewAdapter adapter{&host};
    GitClientScreenState state{&adapter};
    GitDiffView *view = nullptr;
};

TEST_F(DiffViewTest, PickingRowsDrivesTheStageButton) {
    EXPECT_TRUE(view->body()->pickingOn());
    EXPECT_FALSE(button("diffStageLines")->isVisible());
    EXPECT_EQ(view->findChild<QLabel *>("diffAdds")->text(), "+2");
    EXPECT_EQ(view->findChild<QLabel *>("diffDels")->text(), "-2");
    const int del = rowOf("-two");
    const int add = rowOf("+TWO");
    clickRow(del);
    clickRow(add);
    clickRow(rowOf(" one")); // a context row has no check box
    EXPECT_EQ(state.selectedLines.size(), 2);
    EXPECT_TRUE(button("diffStageLines")->isVisible());
    EXPECT_EQ(button("diffStageLines")->text(), "Stage 2 " + tr_("gitc_lines"));
    clickRow(add);
    EXPECT_EQ(button("diffStageLines")->text(), "Stage 1 " + tr_("gitc_lines_one"));
    clickRow(add);

    button("diffStageLines")->click();
    // Done once the view shows what is left unstaged.
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.selectedLines.isEmpty() && !state.diffText.contains("+TWO"); }, 20000));
    EXPECT_EQ(repo.run({"show", ":f.txt"}), "one\nTWO\nthree\nfour\n");
    EXPECT_FALSE(button("diffStageLines")->isVisible());

    // The staged side offers unstaging.
    await(state.showFileDiff("f.txt", std::nullopt, true));
    clickRow(rowOf("+TWO"));
    EXPECT_EQ(button("diffStageLines")->text(), "Unstage 1 " + tr_("gitc_lines_one"));
    ASSERT_EQ(view->body()->hunkButtons(rowOf("@@ -1,4 +1,4 @@")).size(), 1);
    EXPECT_EQ(view->body()->hunkButtons(rowOf("@@ -1,4 +1,4 @@"))[0].tooltip, "Unstage hunk");
    button("diffClearSelection")->click();
    EXPECT_TRUE(state.selectedLines.isEmpty());
}

TEST_F(DiffViewTest, AModeSwitchKeepsTheSelectionAnotherFileClearsIt) {
    clickRow(rowOf("+FOUR"));
    button("diffModeSplit")->click();
    EXPECT_TRUE(state.splitDiff);
    EXPECT_FALSE(view->body()->pickingOn());
    EXPECT_FALSE(button("diffStageLines")->isVisible() && view->body()->pickingOn());
    EXPECT_EQ(view->body()->contentWidth(), GitDiffStyle::kSplitHeaderWidth + 1);
    button("diffModeUnified")->click();
    EXPECT_EQ(state.selectedLines.size(), 1);
    await(state.showFileDiff("g.txt"));
    EXPECT_TRUE(state.selectedLines.isEmpty());
    EXPECT_FALSE(state.splitDiff);
}

TEST_F(DiffViewTest, AHunkButtonStagesItsHunk) {
    const int header = rowOf("@@ -1,4 +1,4 @@");
    const auto buttons = view->body()->hunkButtons(header);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0].tooltip, "Stage hunk");
    EXPECT_EQ(buttons[1].tooltip, "Discard hunk");
    QTest::mouseClick(view->body()->viewport(), Qt::LeftButton, {}, buttons[0].rect.center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return state.diffText == tr_("gitc_no_text_change"); }, 20000));
    EXPECT_EQ(repo.run({"show", ":f.txt"}), "one\nTWO\nthree\nFOUR\n");
    // Nothing left: the text becomes the single row that says so.
    EXPECT_EQ(view->body()->rowCount(), 1);
    EXPECT_FALSE(view->body()->pickingOn());
}

TEST_F(DiffViewTest, RevealEditAndCopy) {
    QStringList revealed;
    FileReveal::setHandlerForTesting([&](const QString &p) {
        revealed << p;
        return FileReveal::Outcome{true, {}};
    });
    button("diffReveal")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !revealed.isEmpty(); }, 5000));
    EXPECT_EQ(revealed, QStringList({repo.path + "/f.txt"}));

    // The edit button waits for the screen's inline editor; a scripted one saves a new text.
    EXPECT_FALSE(button("diffEdit")->isVisible());
    QString shownText, shownLanguage;
    adapter.setInlineEditor(
        [&](const QString &, const QString &text, const QString &lang, bool, std::function<bool(const QString &)> save) {
            shownText = text;
            shownLanguage = lang;
            EXPECT_TRUE(save("one\ntwo\nthree\nFOUR\n"));
            return async::ready();
        });
    state.setSplitDiff(false);
    EXPECT_TRUE(button("diffEdit")->isVisible());
    button("diffEdit")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !state.diffText.contains("+TWO"); }, 20000));
    EXPECT_EQ(shownText, "one\nTWO\nthree\nFOUR\n");
    EXPECT_EQ(shownLanguage, "plaintext");
    EXPECT_EQ(repo.read("f.txt"), "one\ntwo\nthree\nFOUR\n");

    button("diffCopy")->click();
    EXPECT_EQ(QApplication::clipboard()->text(), state.diffText);
    EXPECT_EQ(FloatingMessage::current(&host), tr_("gitc_diff_copied"));

    button("diffBack")->click();
    EXPECT_FALSE(state.diffTitle);
}

TEST_F(DiffViewTest, AHundredThousandLineDiffIsOnePaintedList) {
    const int widgetsBefore = int(view->findChildren<QWidget *>().size());
    QByteArray big;
    for (int i = 0; i < 100000; ++i) big += "line " + QByteArray::number(i) + "\n";
    repo.write("big.txt", big);
    await(state.showFileDiff("big.txt", std::nullopt, false, true));
    EXPECT_EQ(view->body()->rowCount(), 100001);
    EXPECT_EQ(view->body()->verticalScrollBar()->maximum(),
              100001 * GitDiffStyle::kRowHeight - view->body()->viewport()->height());
    view->body()->verticalScrollBar()->setValue(view->body()->verticalScrollBar()->maximum());
    view->body()->viewport()->repaint();
    EXPECT_EQ(int(view->findChildren<QWidget *>().size()), widgetsBefore);
    EXPECT_EQ(view->findChild<QLabel *>("diffAdds")->text(), "+100001");
}

// ---- the engine on a real widget: the picker and the question through their test seams ----

class AdapterTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        host.resize(800, 500);
        host.show();
    }
    void TearDown() override { FilePicker::setAnswerForTesting({}); }
    // Presses a button of the question once it shows; its text goes to `text`.
    void answerConfirm(const char *button, QString *text) {
        QTimer::singleShot(0, [=, this] {
            OverlayPanel *dialog = activeConfirm();
            if (!dialog || !dialog->isVisible()) return answerConfirm(button, text);
            *text = dialog->findChild<QLabel *>("confirmText")->text();
            dialog->findChild<QPushButton *>(button)->click();
        });
    }
    QWidget host;
    GitClientViewAdapter adapter{&host};
    GitClientScreenState state{&adapter};
};

TEST_F(AdapterTest, OpeningThroughThePickerAndTheInitQuestion) {
    testgit::Repo plain(false);
    std::optional<QString> picked;
    FilePicker::setAnswerForTesting([&](FilePicker::Kind kind, const QString &title) {
        EXPECT_EQ(kind, FilePicker::Kind::chooseFolder);
        EXPECT_EQ(title, tr_("gitc_pick_repo_folder"));
        return picked;
    });
    await(state.openRepo()); // cancelled
    EXPECT_FALSE(state.repoPath);

    picked = plain.path;
    QString asked;
    answerConfirm("confirmCancel", &asked);
    await(state.openRepo());
    EXPECT_EQ(asked, tr_("gitc_not_a_repo_body_pre") + "\n\n" + plain.path + "\n\n" + tr_("gitc_not_a_repo_body_post"));
    EXPECT_FALSE(state.repoPath);

    answerConfirm("confirmOk", &asked);
    await(state.openRepo());
    EXPECT_EQ(state.repoPath, plain.path);
    EXPECT_TRUE(QFileInfo(plain.file(".git")).isDir());

    state.snack("Stage ✓");
    EXPECT_EQ(FloatingMessage::current(&host), "Stage ✓");
}

// ---- graph painter ----

QList<Commit> branchy() {
    QList<Commit> commits;
    const auto add = [&](const char *hash, QStringList parents) {
        Commit c;
        c.hash = hash;
        c.parents = std::move(parents);
        commits << c;
    };
    add("t1", {"p"});
    add("t2", {"p"});
    add("p", {"q"});
    add("q", {});
    return commits;
}

int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel whose square holds `pt` (rounding would take the next one at a half).
QColor pixelAt(const QImage &image, QPointF pt) { return image.pixelColor(int(std::floor(pt.x())), int(std::floor(pt.y()))); }

// The closest any pixel of the 3 x 3 block around `pt` comes to `color`: a thin anti-aliased
// stroke seldom covers one given pixel fully.
int nearest(const QImage &image, QPointF pt, QColor color) {
    int best = std::numeric_limits<int>::max();
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) best = std::min(best, distance(pixelAt(image, pt + QPointF(dx, dy)), color));
    return best;
}

TEST(GitGraphPainter, DotsEdgesAndTheHeadRing) {
    QList<Commit> commits = branchy();
    const auto layout = GitParse::layoutGraph(commits);
    const QColor background(Qt::white);
    const GitGraphPainter painter(&commits, 1, &layout.rowOfHash, QString("p"), "t1", background);
    QImage image(GitGraphPainter::columnWidth(layout.laneCount), 46 * 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    {
        QPainter p(&image);
        painter.paint(p, image.size());
    }
    const auto at = [&](QPointF pt) { return pixelAt(image, pt); };
    // Lane discs in their palette colours, a white centre.
    EXPECT_LT(distance(at(painter.nodeCentre(0, 0) + QPointF(3.5, 0)), GitPalette::lane(0)), 40);
    EXPECT_LT(distance(at(painter.nodeCentre(1, 1) + QPointF(3.5, 0)), GitPalette::lane(1)), 40);
    EXPECT_LT(distance(at(painter.nodeCentre(0, 0)), Qt::white), 40);
    // HEAD (t1) has its ring at radius 7; another row (q) shows the background there.
    EXPECT_LT(distance(at(painter.nodeCentre(0, 0) + QPointF(7, 0)), GitPalette::lane(0)), 60);
    EXPECT_LT(distance(at(painter.nodeCentre(3, 0) + QPointF(7, 0)), background), 20);
    // The selected row (p) has a halo: tinted, not background, at radius 8.
    const QColor halo = at(painter.nodeCentre(2, 0) + QPointF(8, 0));
    EXPECT_GT(distance(halo, background), 20);
    EXPECT_LT(distance(halo, GitPalette::lane(0)), distance(background, GitPalette::lane(0)));
    // The curve from the second tip into lane 0 takes the colour of lane 1 (its middle).
    const QPointF from = painter.nodeCentre(1, 1);
    const QPointF to = painter.nodeCentre(2, 0);
    EXPECT_LT(nearest(image, QPointF((from.x() + to.x()) / 2, from.y() + 23), GitPalette::lane(1)), 60);

    // The repaint rule.
    GitGraphPainter same(&commits, 1, &layout.rowOfHash, QString("p"), "t1", background);
    EXPECT_FALSE(same.shouldRepaint(painter));
    EXPECT_TRUE(GitGraphPainter(&commits, 2, &layout.rowOfHash, QString("p"), "t1", background).shouldRepaint(painter));
    EXPECT_TRUE(GitGraphPainter(&commits, 1, &layout.rowOfHash, QString("q"), "t1", background).shouldRepaint(painter));
    EXPECT_TRUE(GitGraphPainter(&commits, 1, &layout.rowOfHash, QString("p"), "t1", Qt::black).shouldRepaint(painter));
}

TEST(GitGraphPainter, TheUncommittedRowIsARing) {
    QList<Commit> commits{GitParse::wipCommit(2, "h")};
    Commit h;
    h.hash = "h";
    commits << h;
    const auto layout = GitParse::layoutGraph(commits);
    const GitGraphPainter painter(&commits, 1, &layout.rowOfHash, std::nullopt, "h", Qt::white);
    QImage image(80, 92, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        painter.paint(p, image.size());
    }
    const QPointF c = painter.nodeCentre(0, 0);
    EXPECT_LT(distance(pixelAt(image, c + QPointF(5.5, 0)), GitPalette::lane(0)), 60);
    // Between the ring and the small centre: the edge runs down, so look sideways.
    EXPECT_LT(distance(pixelAt(image, c + QPointF(3, 0)), Qt::white), 30);
}

// ---- looking at it (PNG files only when WF_SHOTS_DIR is set) ----

TEST_F(DiffViewTest, Screenshots) {
    const QString dir = qEnvironmentVariable("WF_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set WF_SHOTS_DIR to write the screenshots";
    QDir().mkpath(dir);
    // A branchy history for the graph.
    testgit::Repo graphRepo;
    graphRepo.write("a.txt", "a\n");
    graphRepo.commitAll("Initial commit");
    for (int b = 0; b < 3; ++b) {
        graphRepo.run({"checkout", "-q", "-b", QString("feature/f%1").arg(b), "main"});
        for (int i = 0; i < 2; ++i) {
            graphRepo.write(QString("f%1.txt").arg(b), QByteArray::number(i));
            graphRepo.commitAll(QString("Feature %1 step %2").arg(b).arg(i));
        }
        graphRepo.run({"checkout", "-q", "main"});
        graphRepo.write("main.txt", QByteArray::number(b));
        graphRepo.commitAll(QString("Main work %1").arg(b));
        if (b != 1)
            graphRepo.run({"merge", "-q", "--no-ff", "-m", QString("Merge feature/f%1").arg(b), QString("feature/f%1").arg(b)});
    }
    graphRepo.run({"tag", "v1.0"});
    graphRepo.write("wip.txt", "w\n");

    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString mode = dark ? "dark" : "light";
        GitClientViewAdapter a2(&host);
        GitClientScreenState s2(&a2);
        await(s2.openPath(repo.path));
        QWidget page;
        page.resize(1000, 460);
        auto *box = new QVBoxLayout(&page);
        box->setContentsMargins(0, 0, 0, 0);
        auto *v = new GitDiffView(&s2, &a2, &page);
        box->addWidget(v);
        page.show();
        await(s2.showFileDiff("f.txt"));
        s2.toggleLine(int(s2.diffText.split(u'\n').indexOf("+TWO")));
        QApplication::processEvents();
        page.grab().save(dir + "/diff-unified-" + mode + ".png");
        s2.setSplitDiff(true);
        QApplication::processEvents();
        page.grab().save(dir + "/diff-split-" + mode + ".png");

        GitClientScreenState g(&a2);
        await(g.openPath(graphRepo.path));
        const int width = GitGraphPainter::columnWidth(g.laneCount);
        QImage image(width + 420, 46 * int(g.commits.size()), QImage::Format_ARGB32_Premultiplied);
        const auto &c = AppTheme::colors();
        image.fill(c.surface);
        QPainter p(&image);
        GitGraphPainter(&g.commits, g.commitsVersion, &g.rowOfHash, g.selectedCommit, g.headHash, c.surface)
            .paint(p, image.size());
        p.setPen(c.onSurface);
        for (int i = 0; i < int(g.commits.size()); ++i) {
            QStringList refs;
            for (const GitRef &r : g.commits[i].refs) refs << r.name;
            p.drawText(QRect(width, 46 * i, 420, 46), Qt::AlignVCenter,
                       g.commits[i].subject + (refs.isEmpty() ? "" : "  [" + refs.join(", ") + "]"));
        }
        p.end();
        image.save(dir + "/graph-" + mode + ".png");
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace git_diff_view_test
