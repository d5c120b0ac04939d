#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/theme/app_theme.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/screens/markdown/markdown_preview.h"
#include "presentation/screens/markdown/markdown_viewer_screen.h"
#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "support/test_env.h"

namespace markdown_viewer_screen_test {

using mdview::DiscardChoice;
using mdview::RecentDocsManager;
using mdview::ViewMode;

QString mdtRead(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

void mdtWrite(const QString &path, const QString &text) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

class MarkdownScreenTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        testenv::PreferencesTest::SetUp();
        QFile::remove(MarkdownViewerScreen::_recoveryFile());
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            requests.append(r);
            if (pick.isEmpty()) return std::nullopt;
            return QStringList{pick};
        });
        MarkdownViewerScreen::setDiscardAnswerForTesting([this](const QString &body) {
            questions.append(body);
            return discardAnswer;
        });
        screen = std::make_unique<MarkdownViewerScreen>();
        screen->resize(1280, 800);
    }
    void TearDown() override {
        screen.reset();
        FilePicker::setRequestAnswerForTesting({});
        MarkdownViewerScreen::setDiscardAnswerForTesting({});
        QFile::remove(MarkdownViewerScreen::_recoveryFile());
    }
    // Types as the editor would: one controller change per key.
    void type(const QString &text) {
        CodeTextController *c = screen->controller();
        for (const QChar ch : text) {
            const int at = int(c->text().size());
            c->setValue(c->text() + ch, TextSelection::collapsed(at + 1));
        }
    }
    void settle() {
        // The pickers answer at once; their continuations run on the event loop.
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QString pick;
    QList<FilePicker::Request> requests;
    QStringList questions;
    DiscardChoice discardAnswer = DiscardChoice::cancel;
    std::unique_ptr<MarkdownViewerScreen> screen;
};

TEST_F(MarkdownScreenTest, StartsWithTheStarterDocument) {
    EXPECT_EQ(screen->controller()->text(), mdview::starterDocument());
    EXPECT_TRUE(mdview::starterDocument().contains("```dart\nvoid main() {\n  print('Hello Markdown!');\n}\n```\n"));
    EXPECT_TRUE(mdview::starterDocument().endsWith("| `Code`     | `` `kode` ``     |\n"));
    EXPECT_EQ(screen->document().name, "Untitled.md");
    EXPECT_FALSE(screen->document().dirty);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    EXPECT_EQ(screen->viewMode(), ViewMode::split);
    EXPECT_DOUBLE_EQ(screen->splitRatio(), 0.5);
    EXPECT_FALSE(screen->showOutline());
}

TEST_F(MarkdownScreenTest, ABurstOfTypingRefreshesAndWritesOnce) {
    const QString file = path("a.md");
    mdtWrite(file, "old");
    RecentDocsManager::addRecent("a.md", file);
    screen->_refreshRecent();
    screen->chooseOpenEntry(file);
    ASSERT_EQ(screen->document().path, file);
    const int builds = screen->preview()->builds();
    const int rebuilds = screen->rebuilds();
    type("abc");
    EXPECT_TRUE(screen->document().dirty);
    EXPECT_EQ(screen->rebuilds(), rebuilds + 1) << "only the first edit rebuilds at once";
    EXPECT_TRUE(screen->previewTimer()->isActive());
    EXPECT_EQ(screen->previewTimer()->interval(), 180);
    EXPECT_EQ(screen->autosaveTimer()->interval(), 2000);
    EXPECT_EQ(screen->preview()->builds(), builds);
    screen->runPreviewTimerNow();
    EXPECT_EQ(screen->preview()->builds(), builds + 1);
    EXPECT_EQ(screen->previewText(), "oldabc");
    EXPECT_EQ(mdtRead(file), "old");
    screen->runAutosaveTimerNow();
    EXPECT_EQ(mdtRead(file), "oldabc");
    EXPECT_FALSE(screen->document().dirty);
    EXPECT_FALSE(screen->modifiedMarker()->isVisibleTo(screen.get()));
}

TEST_F(MarkdownScreenTest, RecoveryFileLifecycle) {
    const QString recovery = MarkdownViewerScreen::_recoveryFile();
    ASSERT_FALSE(recovery.isEmpty());
    EXPECT_TRUE(recovery.endsWith("/.wrenfold_md_recovery.md"));
    // An untitled edit goes to the recovery file and stays modified.
    type("x");
    screen->runAutosaveTimerNow();
    EXPECT_EQ(mdtRead(recovery), mdview::starterDocument() + "x");
    EXPECT_TRUE(screen->document().dirty);
    EXPECT_TRUE(screen->modifiedMarker()->isVisibleTo(screen.get()));

    // The offer: white space and the starter text are not offered, another text is.
    const struct {
        const char *name;
        QString stored;
        bool offered;
    } offers[] = {{"white space", " \n\t", false}, {"starter", mdview::starterDocument(), false}, {"draft", "my draft", true}};
    for (const auto &o : offers) {
        mdtWrite(recovery, o.stored);
        MarkdownViewerScreen fresh;
        fresh.resize(800, 600);
        fresh.show();
        settle();
        EXPECT_EQ(FloatingMessage::current(&fresh) == "Ditemukan draf yang belum tersimpan.", o.offered) << o.name;
        if (o.offered) {
            auto *restore = fresh.window()->findChild<QPushButton *>("floatingMessageAction");
            ASSERT_TRUE(restore) << o.name;
            EXPECT_EQ(restore->text(), "Pulihkan");
            restore->click();
            EXPECT_EQ(fresh.controller()->text(), "my draft");
            EXPECT_EQ(fresh.document().name, "Untitled.md");
            EXPECT_FALSE(fresh.document().path);
            EXPECT_TRUE(fresh.document().dirty);
        }
        fresh.discardUnsavedChanges();
    }
    // A successful save removes it.
    mdtWrite(recovery, "draft");
    pick = path("saved");
    screen->_save();
    settle();
    EXPECT_FALSE(QFile::exists(recovery));
}

TEST_F(MarkdownScreenTest, DocumentStatesAgainstEachOperation) {
    const QString saved = path("s.md");
    mdtWrite(saved, "saved text");
    // (state name, how to reach it)
    auto untitledClean = [&] { screen->_newDoc(); };
    auto untitledDirty = [&] { screen->_newDoc(); type("e"); };
    auto savedClean = [&] {
        pick = saved;
        screen->_openFile();
        settle();
    };
    auto savedDirty = [&] { savedClean(); type("e"); };
    const struct {
        const char *state;
        std::function<void()> reach;
        bool untitled, dirty;
    } states[] = {
        {"untitled clean", untitledClean, true, false},
        {"untitled dirty", untitledDirty, true, true},
        {"saved clean", savedClean, false, false},
        {"saved dirty", savedDirty, false, true},
    };
    for (const auto &s : states) {
        discardAnswer = DiscardChoice::discard;
        s.reach();
        questions.clear();
        ASSERT_EQ(!screen->document().path, s.untitled) << s.state;
        ASSERT_EQ(screen->document().dirty, s.dirty) << s.state;
        // An edit marks it modified, of the same kind.
        type("z");
        EXPECT_TRUE(screen->document().dirty) << s.state;
        EXPECT_EQ(!screen->document().path, s.untitled) << s.state;
        // The automatic write cleans only a saved document.
        screen->runAutosaveTimerNow();
        EXPECT_EQ(screen->document().dirty, s.untitled) << s.state;
        // New asks only about a modified document; Cancel keeps it.
        discardAnswer = DiscardChoice::cancel;
        const bool dirtyNow = screen->document().dirty;
        const QString textNow = screen->controller()->text();
        screen->_newDoc();
        EXPECT_EQ(questions.size(), dirtyNow ? 1 : 0) << s.state;
        if (dirtyNow) {
            EXPECT_EQ(screen->controller()->text(), textNow) << s.state;
        }
        // Discard then takes the New.
        discardAnswer = DiscardChoice::discard;
        screen->_newDoc();
        EXPECT_EQ(screen->controller()->text(), mdview::starterDocument()) << s.state;
        EXPECT_FALSE(screen->document().dirty) << s.state;
        EXPECT_FALSE(screen->document().path) << s.state;
    }
    // Save of an untitled document is Save As; Save of a saved one writes in place.
    type("q");
    pick = path("fresh");
    screen->_save();
    settle();
    EXPECT_EQ(screen->document().path, path("fresh.md"));
    EXPECT_EQ(screen->document().name, "fresh.md");
    EXPECT_FALSE(screen->document().dirty);
    type("r");
    requests.clear();
    screen->_save();
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(mdtRead(path("fresh.md")), mdview::starterDocument() + "qr");
    EXPECT_EQ(FloatingMessage::current(screen.get()), "Saved: fresh.md");
}

TEST_F(MarkdownScreenTest, SaveAsNamesAndSaveFirst) {
    const struct {
        const char *chosen;
        const char *written;
    } names[] = {{"notes", "notes.md"}, {"notes.txt", "notes.txt"}, {"notes.markdown", "notes.markdown.md"}, {"notes.MD", "notes.MD.md"}};
    for (const auto &n : names) {
        pick = path(n.chosen);
        screen->_saveAs();
        settle();
        EXPECT_EQ(screen->document().path, path(n.written)) << n.chosen;
        EXPECT_EQ(screen->document().name, n.written) << n.chosen;
        EXPECT_TRUE(QFile::exists(path(n.written))) << n.chosen;
    }
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().title, "Save Markdown File");
    EXPECT_TRUE(requests.last().options.startIn.startsWith(AppPaths::documents()));

    // "Save first" saves and does not go on with the New that asked.
    type("!");
    discardAnswer = DiscardChoice::saveFirst;
    screen->_newDoc();
    settle();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first(), "notes.MD.md has unsaved changes.");
    EXPECT_FALSE(screen->document().dirty);
    EXPECT_EQ(screen->document().name, "notes.MD.md");
    EXPECT_TRUE(mdtRead(path("notes.MD.md")).endsWith("!"));
}

TEST_F(MarkdownScreenTest, TheSaveButtonWaitsDuringSaveAs) {
    // The dialog answers only when the test says so.
    bool asked = false;
    FilePicker::setRequestAnswerForTesting([&](const FilePicker::Request &) -> std::optional<QStringList> {
        asked = true;
        EXPECT_TRUE(screen->saving());
        EXPECT_FALSE(screen->saveButton()->isEnabled());
        return std::nullopt;
    });
    screen->_saveAs();
    settle();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(screen->saving());
    EXPECT_TRUE(screen->saveButton()->isEnabled());
}

TEST_F(MarkdownScreenTest, RecentList) {
    // Stored entries: fewer than three parts dropped, more use the first three.
    Preferences::instance().setStringList(RecentDocsManager::kKey, {"a|||/p/a|||d1", "broken|||/p/x", "b|||/p/b|||d2|||extra"});
    EXPECT_EQ(RecentDocsManager::getRecent(),
              (QList<mdview::RecentDoc>{{"a", "/p/a", "d1"}, {"b", "/p/b", "d2"}}));
    // The same path again moves to the front; the 16th drops the oldest.
    Preferences::instance().remove(RecentDocsManager::kKey);
    for (int i = 0; i < 15; ++i) RecentDocsManager::addRecent(QString("t%1").arg(i), QString("/p/%1").arg(i));
    RecentDocsManager::addRecent("t3", "/p/3");
    QList<mdview::RecentDoc> r = RecentDocsManager::getRecent();
    ASSERT_EQ(r.size(), 15);
    EXPECT_EQ(r.first().path, "/p/3");
    EXPECT_EQ(r.last().path, "/p/0");
    RecentDocsManager::addRecent("t15", "/p/15");
    r = RecentDocsManager::getRecent();
    ASSERT_EQ(r.size(), 15);
    EXPECT_EQ(r.first().path, "/p/15");
    EXPECT_EQ(r.last().path, "/p/1");
    // The Open menu shows "Open file…" and the first ten.
    screen->_refreshRecent();
    const auto entries = screen->openMenuEntries();
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(entries.first(), (QPair<QString, QString>{"Open file…", "__open__"}));
    EXPECT_EQ(entries[1].second, "/p/15");

    // A missing file is removed without a question and the modified document stays.
    type("edit");
    const QString text = screen->controller()->text();
    screen->chooseOpenEntry("/p/15");
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(screen->controller()->text(), text);
    EXPECT_TRUE(screen->document().dirty);
    EXPECT_EQ(FloatingMessage::current(screen.get()), "File not found, removed from history");
    EXPECT_EQ(RecentDocsManager::getRecent().first().path, "/p/3");

    // An entry without a title opens as "Untitled.md".
    const QString file = path("x.md");
    mdtWrite(file, "hello");
    Preferences::instance().setStringList(RecentDocsManager::kKey, {"|||" + file + "|||d"});
    screen->_refreshRecent();
    discardAnswer = DiscardChoice::discard;
    screen->chooseOpenEntry(file);
    EXPECT_EQ(screen->document().name, "Untitled.md");
    EXPECT_EQ(screen->controller()->text(), "hello");
}

TEST_F(MarkdownScreenTest, FailuresWithAFolderAtThePath) {
    // A folder standing at the path fails every write, even as root.
    const QString blocked = path("blocked.md");
    ASSERT_TRUE(QDir().mkpath(blocked));
    pick = blocked;
    screen->_openFile();
    settle();
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Failed to open: ")) << FloatingMessage::current(screen.get()).toStdString();
    EXPECT_EQ(screen->controller()->text(), mdview::starterDocument());
    type("x");
    screen->_saveAs();
    settle();
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Gagal simpan: "));
    EXPECT_FALSE(screen->document().path);
    EXPECT_FALSE(screen->saving());
    // Save to a known path that became a folder.
    const QString file = path("f.md");
    pick = file;
    screen->_saveAs();
    settle();
    ASSERT_EQ(screen->document().path, file);
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkpath(file));
    type("y");
    screen->_save();
    EXPECT_TRUE(FloatingMessage::current(screen.get()).startsWith("Failed to save: "));
    EXPECT_TRUE(screen->document().dirty);
    screen->runAutosaveTimerNow();
    EXPECT_TRUE(screen->document().dirty) << "a failed automatic write keeps the edits pending";
    EXPECT_TRUE(screen->hasUnsavedChanges());
}

// Makes an edit while the write is at its flush, as a keystroke during a slow write would.
class MdEditingFileSystem : public DurableFile::FileSystem {
public:
    std::function<void()> duringCommit;
    bool commit(QFileDevice &file, QString &why) override {
        if (duringCommit) std::exchange(duringCommit, {})();
        return FileSystem::commit(file, why);
    }
};

TEST_F(MarkdownScreenTest, AnEditDuringAWriteStaysModifiedAndClosingWritesPendingWork) {
    const QString file = path("w.md");
    pick = file;
    screen->_saveAs();
    settle();
    MdEditingFileSystem fs;
    DurableFile::setFileSystemForTesting(&fs);
    type("1");
    fs.duringCommit = [this] { type("2"); };
    screen->runAutosaveTimerNow();
    DurableFile::setFileSystemForTesting(nullptr);
    EXPECT_TRUE(mdtRead(file).endsWith("1"));
    EXPECT_TRUE(screen->document().dirty) << "the later edit is not marked clean";
    EXPECT_TRUE(screen->autosaveTimer()->isActive());
    // Closing with the write pending writes it now.
    screen.reset();
    EXPECT_TRUE(mdtRead(file).endsWith("12"));

    // An untitled document closed with a pending write goes to the recovery file.
    screen = std::make_unique<MarkdownViewerScreen>();
    type("draft");
    screen.reset();
    EXPECT_EQ(mdtRead(MarkdownViewerScreen::_recoveryFile()), mdview::starterDocument() + "draft");
}

TEST_F(MarkdownScreenTest, SplitRatioClampsAndSurvivesModes) {
    screen->show();
    settle();
    screen->dragSplit(-5000);
    EXPECT_DOUBLE_EQ(screen->splitRatio(), 0.2);
    screen->dragSplit(10000);
    EXPECT_DOUBLE_EQ(screen->splitRatio(), 0.8);
    const int editorWidth = screen->editor()->width();
    screen->setViewMode(ViewMode::preview);
    EXPECT_FALSE(screen->editor()->isVisible());
    screen->setViewMode(ViewMode::split);
    EXPECT_DOUBLE_EQ(screen->splitRatio(), 0.8);
    EXPECT_EQ(screen->editor()->width(), editorWidth);
}

TEST_F(MarkdownScreenTest, ScrollSyncOnlyInSplit) {
    QString longText;
    for (int i = 0; i < 400; ++i) longText += QString("line %1\n\n").arg(i);
    screen->controller()->setText(longText);
    screen->runPreviewTimerNow();
    screen->show();
    settle();
    QScrollBar *ed = screen->editorScroll();
    QScrollBar *pv = screen->previewScroll();
    ASSERT_GT(ed->maximum(), 0);
    ASSERT_GT(pv->maximum(), 0);
    ed->setValue(ed->maximum() / 2);
    EXPECT_NEAR(pv->value(), pv->maximum() / 2, pv->maximum() / 20 + 2);
    pv->setValue(0);
    EXPECT_EQ(ed->value(), 0);
    screen->setViewMode(ViewMode::editor);
    ed->setValue(ed->maximum());
    EXPECT_EQ(pv->value(), 0);
    // A pane that fits neither drives nor follows.
    screen->setViewMode(ViewMode::split);
    screen->controller()->setText("short");
    screen->runPreviewTimerNow();
    settle();
    ASSERT_EQ(pv->maximum(), 0);
    const int before = ed->value();
    pv->setValue(0);
    EXPECT_EQ(ed->value(), before);
}

TEST_F(MarkdownScreenTest, OutlineListsAndJumps) {
    screen->controller()->setText("```\n# in code\n```\n");
    screen->setShowOutline(true);
    auto *none = screen->outlinePanel()->findChild<QLabel *>("mdOutlineEmpty");
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text(), "Tidak ada heading");

    QString text = "# Top\n";
    for (int i = 0; i < 300; ++i) text += "para\n\n";
    text += "## Deep\n";
    for (int i = 0; i < 300; ++i) text += "para\n\n";
    screen->controller()->setText(text);
    screen->runPreviewTimerNow();
    screen->show();
    settle();
    QList<QPushButton *> entries = screen->outlinePanel()->findChildren<QPushButton *>("mdOutlineEntry");
    ASSERT_EQ(entries.size(), 2);
    const mdview::Heading deep = mdview::parseHeadings(text).at(1);
    ASSERT_EQ(deep.offset, int(text.indexOf("## Deep")));
    // Preview mode scrolls only the preview.
    screen->setViewMode(ViewMode::preview);
    screen->editorScroll()->setValue(0);
    screen->_jumpToHeading(deep);
    EXPECT_GT(screen->previewScroll()->value(), 0);
    EXPECT_EQ(screen->editorScroll()->value(), 0);
    // Editor mode moves only the editor's caret.
    screen->setViewMode(ViewMode::editor);
    screen->previewScroll()->setValue(0);
    screen->_jumpToHeading(deep);
    EXPECT_EQ(screen->editor()->hostSelection().start(), deep.offset);
    EXPECT_EQ(screen->previewScroll()->value(), 0);
}

TEST_F(MarkdownScreenTest, HeaderButtonsFollowTheEditor) {
    screen->show();
    settle();
    EXPECT_FALSE(screen->undoButton()->isEnabled());
    screen->editor()->setEditorSelection(TextSelection::collapsed(0));
    screen->_wrap("**", "**", "tebal");
    EXPECT_TRUE(screen->undoButton()->isEnabled());
    EXPECT_FALSE(screen->redoButton()->isEnabled());
    screen->undoButton()->click();
    EXPECT_EQ(screen->controller()->text(), mdview::starterDocument());
    EXPECT_TRUE(screen->redoButton()->isEnabled());
    // Find opens the editor's bar, and does nothing in preview mode.
    screen->setViewMode(ViewMode::preview);
    screen->findButton()->click();
    EXPECT_FALSE(screen->editor()->findBar() && screen->editor()->findBar()->isVisible());
    screen->setViewMode(ViewMode::split);
    screen->findButton()->click();
    ASSERT_TRUE(screen->editor()->findBar());
    EXPECT_TRUE(screen->editor()->findBar()->isVisible());
    // The counts line.
    screen->controller()->setText("one two three");
    screen->runPreviewTimerNow();
    EXPECT_EQ(screen->countsLabel()->text(), "3 words · 13 char · 1m read");
}

TEST_F(MarkdownScreenTest, LinksOpenOnlyWebAndMailAddresses) {
    QList<QUrl> opened;
    UrlLauncher::setOpenerForTesting([&](const QUrl &u) {
        opened << u;
        return true;
    });
    screen->show();
    QApplication::clipboard()->clear();
    screen->_openLink("https://example.com/x");
    screen->_openLink("mailto:a@b.c");
    EXPECT_EQ(opened, (QList<QUrl>{QUrl("https://example.com/x"), QUrl("mailto:a@b.c")}));
    const char *copied[] = {"#intro", "file:///etc/passwd", "custom:thing"};
    for (const char *target : copied) {
        screen->_openLink(target);
        EXPECT_EQ(QApplication::clipboard()->text(), target);
        EXPECT_EQ(FloatingMessage::current(screen.get()), QString("Link copied: ") + target);
    }
    EXPECT_EQ(opened.size(), 2);
    UrlLauncher::setOpenerForTesting([](const QUrl &) { return false; });
    screen->_openLink("http://unopened.example");
    EXPECT_EQ(QApplication::clipboard()->text(), "http://unopened.example");
    UrlLauncher::setOpenerForTesting({});
}

TEST_F(MarkdownScreenTest, ClosingWithWorkPendingIsAsked) {
    type("pending");
    EXPECT_TRUE(screen->hasUnsavedChanges());
    EXPECT_EQ(screen->unsavedSummary(), "Untitled.md");
    const auto holders = Unsaved::holders(screen.get());
    ASSERT_EQ(holders.size(), 1);
    screen->discardUnsavedChanges();
    EXPECT_FALSE(screen->hasUnsavedChanges());
    type("again");
    pick = path("kept");
    auto saved = screen->saveUnsavedChanges();
    settle();
    ASSERT_TRUE(saved.isFinished());
    EXPECT_TRUE(saved.result());
    EXPECT_FALSE(screen->hasUnsavedChanges());
}

} // namespace markdown_viewer_screen_test

namespace markdown_viewer_screen_test {

// Pictures of the screen for a person to look at: WF_SCREENSHOT=/path/md.png.
TEST_F(MarkdownScreenTest, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    QImage pic(320, 120, QImage::Format_RGB32);
    pic.fill(QColor(0x6366F1));
    const QString picture = path("banner.png");
    pic.save(picture);
    const QString doc = mdview::starterDocument() + "\n> A quote with **bold** text and a [link](https://example.com).\n\n![Banner](" + picture +
                        ")\n\n```js\nconst answer = 42; // a comment\nfunction greet(name) { return `Hello ${name}`; }\n```\n";
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? "dark" : "light";
        screen = std::make_unique<MarkdownViewerScreen>();
        screen->resize(1280, 860);
        screen->controller()->setText(doc);
        screen->runPreviewTimerNow();
        screen->setShowOutline(true);
        screen->show();
        QTest::qWait(300);
        auto save = [&](const QString &suffix) {
            QString p = qEnvironmentVariable("WF_SCREENSHOT");
            screen->grab().save(p.replace(".png", "-" + suffix + "-" + look + ".png"));
        };
        save("split-outline");
        screen->setShowOutline(false);
        screen->setViewMode(ViewMode::editor);
        QTest::qWait(100);
        save("editor");
        screen->setViewMode(ViewMode::preview);
        QTest::qWait(100);
        save("preview");
        screen->setViewMode(ViewMode::split);
        screen->resize(760, 860);
        QTest::qWait(100);
        save("narrow");
        screen->discardUnsavedChanges();
    }
    AppTheme::apply(false);
}

} // namespace markdown_viewer_screen_test
