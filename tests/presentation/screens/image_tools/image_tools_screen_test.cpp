#include <QApplication>
#include <QLabel>
#include <QMutex>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtConcurrent>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "presentation/screens/image_tools/batch_image_resize_screen.h"
#include "presentation/screens/image_tools/image_canvas_views.h"
#include "presentation/screens/image_tools/image_editor_workers.h"
#include "presentation/screens/image_tools/image_tools_screen.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/unsaved_changes.h"
#include "support/await.h"
#include "support/dialogs.h"
#include "support/image_fixtures.h"
#include "utils/image_codec.h"

namespace image_tools_screen_test {

namespace {
using namespace image_editor;
using namespace image_fixtures;
using testawait::spinUntil;

// A picture of one colour, as PNG bytes.
QByteArray editorTestPng(int shade, QSize size = QSize(16, 12)) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(shade % 256, 80, 160));
    return ImageCodec::encodePng(image);
}

// The test operation behind the seam: each run makes a new picture of its own shade.
struct TestOperation {
    std::atomic<int> runs{0};
    // While set, runs wait for the test to finish them.
    bool hold = false;
    QList<std::shared_ptr<QPromise<OperationOutcome>>> held;

    OperationSeam seam() {
        return [this](const OperationRequest &r) -> QFuture<OperationOutcome> {
            const int n = ++runs;
            if (hold) {
                auto p = async::startedPromise<OperationOutcome>();
                held << p;
                return p->future();
            }
            OperationOutcome o;
            o.result = ImageResult{editorTestPng(n * 10), resultFileName(r.tool, r.state.fileName, r.state.formatLabel, "PNG"),
                                   "PNG", 16, 12};
            return async::ready(o);
        };
    }
    void finishHeld() {
        for (auto &p : held) {
            OperationOutcome o;
            o.result = ImageResult{editorTestPng(7), "held.png", "PNG", 16, 12};
            p->addResult(o);
            p->finish();
        }
        held.clear();
    }
};

class EditorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage(QStringLiteral("en"));
        FilePicker::setRequestAnswerForTesting([this](const FilePicker::Request &r) -> std::optional<QStringList> {
            requests << r;
            if (r.kind == FilePicker::Kind::saveFile) return savePath ? std::optional<QStringList>(QStringList{*savePath}) : std::nullopt;
            return pick ? std::optional<QStringList>(QStringList{*pick}) : std::nullopt;
        });
        screen = std::make_unique<ImageToolsScreen>();
        screen->setOperationForTesting(op.seam());
        screen->resize(1280, 860);
        screen->show();
        screen->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get(), 2000));
    }
    void TearDown() override {
        screen.reset();
        FilePicker::setRequestAnswerForTesting({});
    }
    const EditorState &st() const { return screen->state(); }

    QString picture(const QString &name, QSize size = QSize(40, 30)) {
        return makePicture(dir.filePath(name), {"-size", QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), "xc:#3366cc"});
    }
    void open(const QString &path) {
        pick = path;
        screen->pickFile();
        const QString name = QFileInfo(path).fileName();
        ASSERT_TRUE(spinUntil([&] { return st().hasPicture() && st().fileName == name && st().historyIndex == 0; })) << name.toStdString();
    }
    void processAndWait() {
        const int before = op.runs;
        screen->process();
        ASSERT_TRUE(spinUntil([&] { return op.runs > before && !st().processing && st().result; }));
    }
    // One edit: a result applied to the source.
    void edit() {
        if (operationOf(st().currentTool) == Operation::none) screen->switchTool(Tool::blur);
        processAndWait();
        const QByteArray applied = st().result->bytes;
        screen->applyResultToSource();
        ASSERT_TRUE(spinUntil([&] { return !st().result && st().sourceBytes == applied; }));
    }
    QWidget *canvasPage() { return screen->findChild<QStackedWidget *>("imgCanvas")->currentWidget(); }
    QString labelText(const char *name) {
        const auto labels = live<QLabel>(name);
        return labels.isEmpty() ? QString() : labels.first()->text();
    }
    template <typename T = QWidget> QList<T *> live(const char *name = nullptr) {
        QList<T *> out;
        for (T *w : screen->findChildren<T *>(name))
            if (!Kit::isDiscarded(w, screen.get())) out << w;
        return out;
    }
    QPushButton *liveButton(const char *name) {
        auto list = live<QPushButton>(name);
        return list.isEmpty() ? nullptr : list.first();
    }
    QStringList disabledEntries() {
        QStringList out;
        for (Menu m : {Menu::file, Menu::edit, Menu::view, Menu::adjust, Menu::filter, Menu::tools})
            for (const MenuItem &i : screen->menuItems(m))
                if (!i.divider && !i.action) out << i.label;
        return out;
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        QTest::keyClick(screen.get(), k, mods);
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::optional<QString> pick;
    std::optional<QString> savePath;
    QList<FilePicker::Request> requests;
    TestOperation op;
    std::unique_ptr<ImageToolsScreen> screen;
};
} // namespace

TEST_F(EditorFixture, OpensEveryFormatAndResetsWhatOpeningResets) {
    const std::pair<const char *, const char *> files[] = {{"a.png", "PNG"},   {"photo.JPG", "JPEG"}, {"c.webp", "WEBP"},
                                                           {"d.bmp", "BMP"},   {"e.gif", "GIF"},      {"scan.tiff", "TIFF"},
                                                           {"g.jpeg", "JPEG"}};
    EXPECT_TRUE(screen->pulseRunning());
    EXPECT_TRUE(live("imgPropertiesPanel").isEmpty() || !screen->findChild<QWidget *>("imgPropertiesPanel")->isVisible());
    for (const auto &[name, label] : files) {
        const QString path = picture(name, QSize(40, 30));
        ASSERT_FALSE(path.isEmpty()) << name;
        open(path);
        EXPECT_EQ(st().formatLabel, label) << name;
        EXPECT_EQ(st().sourceImage->size(), QSize(40, 30)) << name;
    }
    const FilePicker::Request &dialog = requests.first();
    EXPECT_EQ(dialog.kind, FilePicker::Kind::openFile);
    for (const char *ext : {"jpg", "jpeg", "png", "webp", "bmp", "gif", "tiff"})
        EXPECT_TRUE(dialog.options.filter.contains(QStringLiteral("*.") + ext)) << ext;
    EXPECT_FALSE(screen->pulseRunning());
    EXPECT_TRUE(screen->findChild<QWidget *>("imgPropertiesPanel")->isVisible());

    // A second file: history back to 1/1, result and adjustments gone, size fields and zoom
    // reset, the tool kept.
    screen->switchTool(Tool::sharpen);
    edit();
    edit();
    processAndWait();
    screen->stateForTesting().brightness = 1.7;
    screen->stateForTesting().cropLeft = 0.3;
    screen->zoomIn();
    open(picture("second.png", QSize(64, 20)));
    EXPECT_EQ(historyPosition(st()), "1/1");
    EXPECT_EQ(labelText("imgHistoryPosition"), "1/1");
    EXPECT_FALSE(st().result);
    EXPECT_EQ(st().currentTool, Tool::sharpen);
    EXPECT_DOUBLE_EQ(st().brightness, 1.0);
    EXPECT_DOUBLE_EQ(st().cropLeft, 0.1);
    EXPECT_DOUBLE_EQ(st().zoom, 1.0);
    EXPECT_TRUE(st().transform.isIdentity());
    EXPECT_EQ(st().widthText, "64");
    EXPECT_EQ(st().heightText, "20");

    // Close Image: back to the empty state, the pulse again, tool and crop kept.
    screen->stateForTesting().cropTop = 0.2;
    screen->closeImage();
    EXPECT_FALSE(st().hasPicture());
    EXPECT_TRUE(st().history.isEmpty());
    EXPECT_EQ(st().historyIndex, -1);
    EXPECT_EQ(st().currentTool, Tool::sharpen);
    EXPECT_DOUBLE_EQ(st().cropTop, 0.2);
    EXPECT_EQ(canvasPage()->objectName(), "imgDropZone");
    EXPECT_TRUE(screen->pulseRunning());
    // A hidden screen (a tab in the background) stops it; shown again, it pulses again.
    screen->hide();
    EXPECT_FALSE(screen->pulseRunning());
    screen->show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->pulseRunning());
}

TEST_F(EditorFixture, AnUndecodableFileShowsItsErrorOnlyOverAPicture) {
    const QString junk = dir.filePath("broken.png");
    ASSERT_TRUE(writeAll(junk, "not a picture"));
    pick = junk;
    screen->pickFile();
    ASSERT_TRUE(spinUntil([&] { return st().error.has_value(); }));
    EXPECT_EQ(*st().error, "Failed to read image.");
    EXPECT_EQ(canvasPage()->objectName(), "imgDropZone") << "the empty state comes first";

    open(picture("good.png"));
    EXPECT_FALSE(st().error) << "a good open clears the error";
    const QByteArray opened = *st().sourceBytes;

    pick = junk;
    screen->pickFile();
    ASSERT_TRUE(spinUntil([&] { return st().error.has_value(); }));
    EXPECT_EQ(canvasPage()->objectName(), "imgErrorView");
    EXPECT_EQ(labelText("imgErrorText"), "Failed to read image.");
    EXPECT_EQ(*st().sourceBytes, opened) << "the open picture stays";
    EXPECT_EQ(st().fileName, "good.png");
    liveButton("imgErrorClose")->click();
    EXPECT_EQ(canvasPage()->objectName(), "imagePictureView");
}

TEST_F(EditorFixture, HistoryKeepsTwentyEntriesAndWalksThem) {
    open(picture("start.png"));
    QList<QByteArray> after; // the source after each edit
    for (int i = 0; i < 25; ++i) {
        edit();
        after << *st().sourceBytes;
    }
    EXPECT_EQ(st().history.size(), 20);
    EXPECT_EQ(labelText("imgHistoryPosition"), "20/20");
    EXPECT_FALSE(liveButton("imgHistoryRedo")->isEnabled());
    key(Qt::Key_Y);
    EXPECT_EQ(st().historyIndex, 19) << "redo at the end does nothing";
    for (int i = 0; i < 19; ++i)
        screen->undo();
    ASSERT_TRUE(spinUntil([&] { return *st().sourceBytes == after.at(5); }));
    EXPECT_EQ(labelText("imgHistoryPosition"), "1/20");
    EXPECT_FALSE(liveButton("imgHistoryUndo")->isEnabled());
    EXPECT_TRUE(liveButton("imgHistoryRedo")->isEnabled());
    screen->undo();
    key(Qt::Key_Z);
    EXPECT_EQ(st().historyIndex, 0) << "undo at 0 does nothing";
    const QStringList disabled = disabledEntries();
    EXPECT_TRUE(disabled.contains("Undo"));
    EXPECT_FALSE(disabled.contains("Redo"));
}

TEST_F(EditorFixture, UndoRedoAndAnEditAfterUndo) {
    open(picture("start.png"));
    const QByteArray opened = *st().sourceBytes;
    edit();
    edit();
    const QByteArray second = *st().sourceBytes;
    key(Qt::Key_Z);
    key(Qt::Key_Z);
    ASSERT_TRUE(spinUntil([&] { return *st().sourceBytes == opened; }));
    // Ctrl+Shift+Z redoes (and does not undo); Ctrl+Y redoes too.
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(st().historyIndex, 1);
    key(Qt::Key_Y);
    ASSERT_TRUE(spinUntil([&] { return *st().sourceBytes == second; }));

    screen->undo();
    ASSERT_TRUE(spinUntil([&] { return st().historyIndex == 1 && *st().sourceBytes != second; }));
    edit();
    EXPECT_EQ(st().history.size(), 3);
    EXPECT_FALSE(st().canRedo());
    EXPECT_FALSE(liveButton("imgHistoryRedo")->isEnabled());
    EXPECT_NE(st().history.last(), second) << "the redo entry is gone";
}

TEST_F(EditorFixture, TheNewestRestoreWinsOverASlowerOlderOne) {
    open(picture("start.png"));
    edit();
    edit();
    const QByteArray first = st().history.at(1);
    const QByteArray newest = st().history.at(0);
    // Restoring the middle entry is slow; the older entry decodes at once.
    std::atomic<int> slowDone{0};
    screen->setDecoderForTesting([first, &slowDone](const QByteArray &bytes) {
        const bool slow = bytes == first;
        return QtConcurrent::run([bytes, slow, &slowDone]() -> std::optional<QImage> {
            if (slow) QThread::msleep(300);
            auto image = ImageCodec::decode(bytes);
            if (slow) ++slowDone;
            return image;
        });
    });
    screen->undo();
    screen->undo();
    ASSERT_TRUE(spinUntil([&] { return slowDone == 1; }));
    ASSERT_TRUE(spinUntil([&] { return *st().sourceBytes == newest; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(*st().sourceBytes, newest) << "the older restore that ended later is dropped";
    EXPECT_EQ(st().historyIndex, 0);
}

TEST_F(EditorFixture, ResultsShowApplyAndSave) {
    // Any bytes decode as a 10 × 10 picture, so sizes can be exact.
    screen->setDecoderForTesting([](const QByteArray &) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return async::ready(std::optional<QImage>(image));
    });
    const QString source = dir.filePath("thousand.png");
    ASSERT_TRUE(writeAll(source, QByteArray(1000, 'a')));
    open(source);

    // No result: save and apply do nothing from a menu, a key or a button.
    const QStringList disabled = disabledEntries();
    for (const char *entry : {"Save Result", "Apply Result to Source", "Reset All"})
        EXPECT_TRUE(disabled.contains(entry)) << entry;
    key(Qt::Key_S);
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    screen->saveResult();
    screen->applyResultToSource();
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.size(), 1) << "only the open dialog was asked";
    EXPECT_EQ(st().history.size(), 1);
    EXPECT_EQ(liveButton("imgPanelApply"), nullptr);
    EXPECT_EQ(liveButton("imgPanelSave"), nullptr);

    screen->setOperationForTesting([](const OperationRequest &) {
        OperationOutcome o;
        o.result = ImageResult{QByteArray(600, 'r'), "thousand_blur.png", "PNG", 800, 600};
        return async::ready(o);
    });
    screen->switchTool(Tool::blur);
    screen->process();
    ASSERT_TRUE(spinUntil([&] { return st().result.has_value(); }));
    EXPECT_EQ(labelText("imgSaving"), "↓ 40% smaller");
    QStringList chips;
    for (QLabel *chip : live<QLabel>("imgChip"))
        chips << chip->text();
    for (const char *chip : {"800×600", "PNG", "1 KB"})
        EXPECT_TRUE(chips.contains(chip)) << chip << " in " << chips.join(",").toStdString();
    EXPECT_TRUE(screen->hasUnsavedChanges());

    savePath = dir.filePath("out/saved.png");
    QDir().mkpath(dir.filePath("out"));
    liveButton("imgPanelSave")->click();
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(*savePath); }));
    EXPECT_EQ(requests.last().title, "Save image");
    EXPECT_EQ(requests.last().options.startIn, "thousand_blur.png");
    EXPECT_EQ(readAll(*savePath), QByteArray(600, 'r'));
    EXPECT_TRUE(spinUntil([&] { return FloatingMessage::current(screen.get()) == "✅ Saved: " + *savePath; }));
    EXPECT_TRUE(st().result) << "the result stays after saving";
    EXPECT_FALSE(screen->hasUnsavedChanges());

    // Reset All shows the source again; Ctrl+Shift+S applies a new result.
    screen->resetAll();
    EXPECT_FALSE(st().result);
    screen->process();
    ASSERT_TRUE(spinUntil([&] { return st().result.has_value(); }));
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(spinUntil([&] { return st().history.size() == 2; }));
    EXPECT_EQ(st().sourceBytes->size(), 600);
    EXPECT_EQ(st().widthText, "10");
    EXPECT_TRUE(screen->hasUnsavedChanges()) << "an applied edit is pending work";
}

TEST_F(EditorFixture, ClosingWithPendingWorkAsksAndSavesOrDiscards) {
    open(picture("work.png"));
    screen->switchTool(Tool::blur);
    processAndWait();
    ASSERT_TRUE(screen->hasUnsavedChanges());

    // Cancel keeps everything.
    QFuture<bool> cancelled = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedCancel", 5000));
    EXPECT_FALSE(testawait::await(cancelled));
    EXPECT_TRUE(st().result);

    // Save writes the result through the save dialog.
    savePath = dir.filePath("kept.png");
    QFuture<bool> saving = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(testawait::await(saving));
    EXPECT_TRUE(QFile::exists(*savePath));
    EXPECT_FALSE(screen->hasUnsavedChanges());

    // An applied edit with no result shown saves the current picture.
    screen->applyResultToSource();
    ASSERT_TRUE(spinUntil([&] { return st().history.size() == 2; }));
    ASSERT_TRUE(screen->hasUnsavedChanges());
    savePath = dir.filePath("picture.png");
    QFuture<bool> second = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(testawait::await(second));
    EXPECT_EQ(readAll(*savePath), *st().sourceBytes);
    EXPECT_EQ(requests.last().options.startIn, "work.png");

    // Discard drops a new result.
    processAndWait();
    QFuture<bool> discarding = Unsaved::settle(screen.get(), Unsaved::holders(screen.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedDiscard", 5000));
    EXPECT_TRUE(testawait::await(discarding));
    EXPECT_FALSE(st().result);
    EXPECT_FALSE(screen->hasUnsavedChanges());
    screen.reset(); // closed with the picture still open
}

TEST_F(EditorFixture, ProcessingOutcomes) {
    open(picture("photo.jpg"));
    const QByteArray source = *st().sourceBytes;

    // select: no operation, yet result and error are cleared.
    screen->switchTool(Tool::blur);
    processAndWait();
    screen->stateForTesting().error = QStringLiteral("old");
    screen->stateForTesting().currentTool = Tool::select;
    const int runs = op.runs;
    screen->process();
    EXPECT_FALSE(st().result);
    EXPECT_FALSE(st().error);
    EXPECT_FALSE(st().processing);
    EXPECT_EQ(op.runs, runs);

    // Failures: an exception's text after "Error: ", an operation's own text, a worker that
    // replied nothing; the source untouched every time.
    const QByteArray png = editorTestPng(3, QSize(21, 9));
    const struct {
        const char *name;
        OperationSeam seam;
        std::optional<QString> error;
        QSize resultSize;
    } cases[] = {
        {"throws", [](const OperationRequest &) { return async::failed<OperationOutcome>(AppException("bad kernel")); },
         QStringLiteral("Error: bad kernel"), {}},
        {"throws at once", [](const OperationRequest &) -> QFuture<OperationOutcome> { throw AppException("refused"); },
         QStringLiteral("Error: refused"), {}},
        {"unsupported",
         [](const OperationRequest &) { return async::failed<OperationOutcome>(UnsupportedOperation("filter on this picture")); },
         QStringLiteral("Error: Unsupported operation: filter on this picture"), {}},
        {"worker replies nothing",
         [](const OperationRequest &r) {
             return outcomeOfWorker(r, runBytesWorker(*r.state.sourceBytes, [](const QByteArray &) -> std::optional<QByteArray> {
                                        throw std::runtime_error("inside the worker");
                                    }));
         },
         QStringLiteral("Failed to apply filter."), {}},
        {"worker bytes",
         [png](const OperationRequest &r) {
             return outcomeOfWorker(r, runBytesWorker(*r.state.sourceBytes, [png](const QByteArray &) { return std::optional(png); }));
         },
         std::nullopt, QSize(21, 9)},
        {"undecodable worker bytes",
         [](const OperationRequest &r) {
             return outcomeOfWorker(r, runBytesWorker(*r.state.sourceBytes,
                                                      [](const QByteArray &) { return std::optional(QByteArray("junk")); }));
         },
         std::nullopt, QSize(40, 30)},
    };
    for (const auto &c : cases) {
        screen->setOperationForTesting(c.seam);
        screen->switchTool(Tool::blur);
        screen->process();
        ASSERT_TRUE(spinUntil([&] { return !st().processing; })) << c.name;
        EXPECT_EQ(st().error, c.error) << c.name;
        EXPECT_EQ(*st().sourceBytes, source) << c.name;
        if (c.error) {
            EXPECT_FALSE(st().result) << c.name;
            EXPECT_EQ(canvasPage()->objectName(), "imgErrorView") << c.name;
        } else {
            ASSERT_TRUE(st().result) << c.name;
            EXPECT_EQ(QSize(st().result->width, st().result->height), c.resultSize) << c.name;
            EXPECT_EQ(st().result->fileName, "photo_blur.png") << c.name;
        }
    }
    EXPECT_EQ(st().processingMessage, "Applying filter blur...");
}

TEST_F(EditorFixture, AutoProcessRunsOnceAfterThePause) {
    screen->scheduleAutoProcess();
    EXPECT_FALSE(screen->autoProcessPending()) << "no picture, no timer";
    open(picture("auto.png"));
    screen->switchTool(Tool::brightness);
    screen->setAutoProcessDelayForTesting(5);
    for (int i = 0; i < 3; ++i)
        screen->scheduleAutoProcess();
    ASSERT_TRUE(spinUntil([&] { return !screen->autoProcessPending() && st().result; }));
    EXPECT_EQ(op.runs, 1);

    // A timer that fires during a run does nothing, and nothing is scheduled again.
    screen->setAutoProcessDelayForTesting(60000);
    op.hold = true;
    screen->process();
    EXPECT_TRUE(st().processing);
    screen->scheduleAutoProcess();
    screen->fireAutoProcessForTesting();
    EXPECT_EQ(op.runs, 2);
    EXPECT_FALSE(screen->autoProcessPending());
    op.finishHeld();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));
    EXPECT_EQ(op.runs, 2);

    // A tool switch cancels the pending run.
    screen->scheduleAutoProcess();
    screen->switchTool(Tool::contrast);
    EXPECT_FALSE(screen->autoProcessPending());
}

TEST_F(EditorFixture, ClosedBeforeAWorkerRepliesChangesNothing) {
    open(picture("gone.png"));
    op.hold = true;
    screen->switchTool(Tool::blur);
    screen->process();
    ASSERT_TRUE(st().processing);
    screen->scheduleAutoProcess();
    // A decode still under way when the screen goes.
    screen->setDecoderForTesting([](const QByteArray &bytes) {
        return QtConcurrent::run([bytes] {
            QThread::msleep(100);
            return ImageCodec::decode(bytes);
        });
    });
    pick = picture("late.png");
    screen->pickFile();
    QCoreApplication::processEvents();
    screen.reset();
    op.finishHeld();
    QTest::qWait(200);
    SUCCEED();
}

TEST_F(EditorFixture, ControlsWithoutAPicture) {
    QStringList status;
    for (QLabel *l : live<QLabel>())
        if (l->objectName().startsWith("imgStatus")) status << l->objectName();
    EXPECT_EQ(status, QStringList{"imgStatusZoom"});
    EXPECT_EQ(labelText("imgStatusZoom"), "100%");
    EXPECT_EQ(live("imgStatusSep").size(), 3);
    EXPECT_EQ(liveButton("imgZoomIn"), nullptr);
    EXPECT_EQ(liveButton("imgZoomOut"), nullptr);
    EXPECT_FALSE(screen->findChild<QPushButton *>("imgToolbarProcess")->isVisible());
    QStringList disabled = disabledEntries();
    disabled.sort();
    QStringList expected{"Save Result", "Close Image", "Undo", "Redo", "Apply Result to Source", "Flatten Drawing", "Reset All"};
    expected.sort();
    EXPECT_EQ(disabled, expected);
    key(Qt::Key_Return);
    EXPECT_EQ(op.runs, 0);
    // Shortcut texts are this platform's keys.
    QStringList shortcuts;
    for (Menu m : {Menu::file, Menu::edit, Menu::view})
        for (const MenuItem &i : screen->menuItems(m))
            if (!i.shortcut.isEmpty()) shortcuts << i.shortcut;
    EXPECT_EQ(shortcuts, (QStringList{"Ctrl+O", "Ctrl+S", "Ctrl+Z", "Ctrl+Shift+Z", "Ctrl+0", "Ctrl+=", "Ctrl+-"}));
}

TEST_F(EditorFixture, KeysToolbarAndNarrowWindows) {
    open(picture("keys.png"));
    EXPECT_EQ(live("imgStatusSep").size(), 3);
    EXPECT_EQ(labelText("imgStatusSize"), "40 × 30 px");
    EXPECT_EQ(labelText("imgStatusFormat"), "PNG");

    // Ctrl+Enter: nothing under the brush, a run under blur, nothing more during the run.
    screen->switchTool(Tool::brush);
    key(Qt::Key_Return);
    EXPECT_EQ(op.runs, 0);
    EXPECT_FALSE(screen->findChild<QPushButton *>("imgToolbarProcess")->isVisible());
    screen->switchTool(Tool::blur);
    EXPECT_TRUE(screen->findChild<QPushButton *>("imgToolbarProcess")->isVisible());
    op.hold = true;
    key(Qt::Key_Enter);
    EXPECT_EQ(op.runs, 1);
    EXPECT_FALSE(screen->findChild<QPushButton *>("imgToolbarProcess")->isVisible());
    key(Qt::Key_Return);
    EXPECT_EQ(op.runs, 1);
    op.finishHeld();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));

    // "Effects" chooses emboss, which the status bar and the panel call Emboss.
    QPushButton *effects = nullptr;
    for (auto *b : screen->findChildren<QPushButton *>("imgToolButton"))
        if (b->property("label").toString() == "Effects") effects = b;
    ASSERT_TRUE(effects);
    effects->click();
    EXPECT_EQ(st().currentTool, Tool::emboss);
    EXPECT_EQ(labelText("imgStatusTool"), "Emboss");
    EXPECT_EQ(labelText("imgPanelToolLabel"), "Emboss");

    // The six tools nothing else chooses: in the toolbar and in the Tools menu.
    const Tool extra[] = {Tool::flipV, Tool::removeBg, Tool::text, Tool::convert, Tool::compress, Tool::favicon};
    const auto tools = screen->menuItems(Menu::tools);
    ASSERT_EQ(tools.size(), 6);
    for (int i = 0; i < 6; ++i) {
        tools.at(i).action();
        EXPECT_EQ(st().currentTool, extra[i]);
        bool inToolbar = false;
        for (auto *b : screen->findChildren<QPushButton *>("imgToolButton"))
            inToolbar |= b->property("tool").isValid() && Tool(b->property("tool").toInt()) == extra[i];
        EXPECT_TRUE(inToolbar) << toolRow(extra[i]).member;
    }

    // 719 wide: an app bar and no menus, the keys still work; 720: the menu bar.
    screen->resize(719, 860);
    QCoreApplication::processEvents();
    EXPECT_TRUE(live("imgMenuBar").isEmpty());
    EXPECT_EQ(live("imgAppBar").size(), 1);
    key(Qt::Key_Equal);
    EXPECT_DOUBLE_EQ(st().zoom, 1.25);
    key(Qt::Key_0);
    EXPECT_DOUBLE_EQ(st().zoom, 1.0);
    key(Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(st().zoom, 0.75);
    screen->resize(720, 860);
    QCoreApplication::processEvents();
    EXPECT_EQ(live("imgMenuBar").size(), 1);
    EXPECT_TRUE(live("imgAppBar").isEmpty());
    EXPECT_EQ(labelText("imgMenuZoom"), "75%");
    liveButton("imgZoomIn")->click();
    EXPECT_EQ(labelText("imgMenuZoom"), "100%");
}

TEST_F(EditorFixture, CanvasCasesInOrder) {
    open(picture("cases.png"));
    const struct {
        const char *name;
        Tool tool;
        bool processing;
        bool error;
        const char *page;
    } cases[] = {
        {"picture", Tool::blur, false, false, "imagePictureView"},
        {"a running crop keeps its canvas", Tool::crop, true, true, "imgCropCanvas"},
        {"favicon before any is made", Tool::favicon, false, false, "imagePictureView"},
        {"progress hides an error", Tool::blur, true, true, "imgProgressView"},
        {"progress", Tool::sharpen, true, false, "imgProgressView"},
        {"error", Tool::blur, false, true, "imgErrorView"},
        {"drawing area", Tool::brush, false, false, "imageFittedView"},
    };
    for (const auto &c : cases) {
        EditorState &s = screen->stateForTesting();
        s.currentTool = c.tool;
        s.processing = c.processing;
        s.error = c.error ? std::optional<QString>(QStringLiteral("boom")) : std::nullopt;
        screen->refresh();
        EXPECT_EQ(canvasPage()->objectName(), c.page) << c.name;
    }
    screen->stateForTesting().processing = false;
    screen->stateForTesting().error.reset();
    screen->closeImage();
    screen->stateForTesting().currentTool = Tool::crop;
    screen->refresh();
    EXPECT_EQ(canvasPage()->objectName(), "imgDropZone");
}

TEST_F(EditorFixture, ZoomPinchAndNaturalSize) {
    open(picture("small.png", QSize(40, 30)));
    screen->switchTool(Tool::blur);
    auto *view = screen->findChild<ImagePictureView *>();
    ASSERT_TRUE(spinUntil([&] { return !view->frame().isNull(); }));
    EXPECT_EQ(view->pictureRect().size(), QSizeF(40, 30)) << "a small picture at its natural size";

    const struct {
        double from;
        bool in;
        double expected;
    } steps[] = {{4.9, true, 5.0}, {5.0, true, 5.0}, {0.2, false, 0.1}, {0.1, false, 0.1}};
    for (const auto &s : steps) {
        screen->setZoom(s.from);
        s.in ? screen->zoomIn() : screen->zoomOut();
        EXPECT_DOUBLE_EQ(st().zoom, s.expected) << s.from;
    }

    screen->zoomFit();
    const QPointF centre = QRectF(view->rect()).center();
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, centre, view->mapTo(screen.get(), centre),
                              view->mapToGlobal(centre), 1.37, QPointF());
    QApplication::sendEvent(view, &pinch);
    EXPECT_NEAR(st().zoom, 2.37, 1e-9);
    EXPECT_EQ(labelText("imgStatusZoom"), "237%");
    EXPECT_EQ(labelText("imgMenuZoom"), "237%");

    // Ctrl+wheel and a drag keep the readouts in step, within the limits.
    for (int i = 0; i < 30; ++i) {
        QWheelEvent wheel(centre, view->mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &wheel);
    }
    EXPECT_DOUBLE_EQ(st().zoom, 5.0);
    EXPECT_EQ(labelText("imgStatusZoom"), "500%");
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseMove(view, QPoint(60, 30));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(60, 30));
    EXPECT_NE(st().transform.dx(), 0.0);
    EXPECT_DOUBLE_EQ(st().zoom, 5.0);
}

TEST_F(EditorFixture, PanelChipsAndActions) {
    screen->setDecoderForTesting([](const QByteArray &) {
        QImage image(10, 10, QImage::Format_RGB32);
        image.fill(Qt::gray);
        return async::ready(std::optional<QImage>(image));
    });
    const std::pair<int, const char *> sizes[] = {{512, "1 KB"}, {400, "0 KB"}};
    for (const auto &[n, kb] : sizes) {
        const QString path = dir.filePath(QStringLiteral("b%1.png").arg(n));
        ASSERT_TRUE(writeAll(path, QByteArray(n, 'b')));
        open(path);
        EXPECT_EQ(labelText("imgPanelKB"), kb) << n;
    }
    screen->switchTool(Tool::crop);
    ASSERT_TRUE(liveButton("imgPanelProcess"));
    EXPECT_EQ(liveButton("imgPanelProcess")->text(), "Process");
    screen->switchTool(Tool::brush);
    EXPECT_EQ(liveButton("imgPanelProcess"), nullptr);
    EXPECT_EQ(liveButton("imgFlatten"), nullptr) << "nothing pending";
    screen->stateForTesting().strokes << DrawingStroke{{QPointF(1, 1), QPointF(5, 5)}, Qt::red, 4, false};
    screen->refresh();
    EXPECT_TRUE(liveButton("imgFlatten"));
    EXPECT_EQ(labelText("imgStatusDrawing"), "1 strokes · 0 shapes");
    EXPECT_EQ(live("imgStatusSep").size(), 4);

    // While a run goes on, Process is disabled and says so; Apply and Save stay.
    screen->switchTool(Tool::blur);
    processAndWait();
    op.hold = true;
    screen->process();
    ASSERT_TRUE(liveButton("imgPanelProcess"));
    EXPECT_FALSE(liveButton("imgPanelProcess")->isEnabled());
    EXPECT_EQ(liveButton("imgPanelProcess")->text(), "Processing…");
    op.finishHeld();
    ASSERT_TRUE(spinUntil([&] { return !st().processing; }));
    EXPECT_TRUE(liveButton("imgPanelApply"));
}

TEST_F(EditorFixture, RegisteredAndOpensItsPages) {
    std::unique_ptr<QWidget> made(ToolScreens::create("image_tools", {}));
    EXPECT_TRUE(qobject_cast<ImageToolsScreen *>(made.get()));
    for (const MenuItem &i : screen->menuItems(Menu::file))
        if (i.label == "Batch Resize…") i.action();
    EXPECT_TRUE(spinUntil([&] { return !screen->window()->findChildren<BatchImageResizeScreen *>().isEmpty(); }));
    for (const MenuItem &i : screen->menuItems(Menu::file))
        if (i.label == "Generate App Icon & Splash…") i.action();
    EXPECT_TRUE(spinUntil([&] { return screen->window()->findChild<QWidget *>("appIconGeneratorScreen") != nullptr; }));
}

TEST_F(EditorFixture, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    const QString photo = makePicture(dir.filePath("landscape.jpg"), {"-size", "1200x800", "gradient:#1e3a8a-#f59e0b"});
    auto save = [](QWidget &w, const QString &suffix) {
        QString path = qEnvironmentVariable("WF_SCREENSHOT");
        path.replace(".png", "-" + suffix + ".png");
        w.grab().save(path);
    };
    for (bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString look = dark ? "dark" : "light";
        screen = std::make_unique<ImageToolsScreen>();
        screen->setOperationForTesting(op.seam());
        screen->resize(1280, 860);
        screen->show();
        QTest::qWait(300);
        save(*screen, "empty-" + look);
        open(photo);
        screen->switchTool(Tool::blur);
        processAndWait();
        QTest::qWait(300);
        save(*screen, "result-" + look);
        liveButton("imgMenu")->click();
        QTest::qWait(200);
        if (auto *menu = QApplication::activePopupWidget()) {
            QPixmap shot = screen->grab();
            QPainter p(&shot);
            p.drawPixmap(menu->pos() - screen->mapToGlobal(QPoint()), menu->grab());
            p.end();
            shot.save(qEnvironmentVariable("WF_SCREENSHOT").replace(".png", "-menu-" + look + ".png"));
            menu->close();
        }
        screen->resize(700, 860);
        QTest::qWait(200);
        save(*screen, "narrow-" + look);
    }
    AppTheme::apply(false);
}

} // namespace image_tools_screen_test
