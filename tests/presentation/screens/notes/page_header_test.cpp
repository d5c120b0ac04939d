#include "presentation/screens/notes/page_header.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/utils/app_exception.h"
#include "presentation/providers/notes_provider.h"
#include "presentation/screens/notes/block_page_editor.h"
#include "presentation/screens/notes/markdown_editing_controller.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/await.h"
#include "support/manual_pool_timers.h"
#include "support/notes_files.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace page_header_test {

using testawait::await;

TEST(PageHeaderCover, GradientTable) {
    const auto &g = PageHeader::gradients();
    EXPECT_EQ(g[0].from, QColor(0x667EEA));
    EXPECT_EQ(g[0].to, QColor(0x764BA2));
    EXPECT_EQ(g[9].from, QColor(0x0F2027));
    EXPECT_EQ(g[9].to, QColor(0x2C5364));
    const struct {
        const char *cover;
        int row; // -1: no gradient
    } cases[] = {{"g:0", 0}, {"g:10", 0}, {"g:-1", 9}, {"g:12", 2}, {"g:x", 0}, {"g:", 0}, {"i:/x.png", -1}, {"pattern", -1}};
    for (const auto &c : cases) {
        const auto got = PageHeader::_coverGradient(QString::fromLatin1(c.cover));
        if (c.row < 0) EXPECT_FALSE(got) << c.cover;
        else EXPECT_EQ(got, g[size_t(c.row)]) << c.cover;
    }
    EXPECT_FALSE(PageHeader::_coverGradient(std::nullopt));
}

TEST(PageHeaderIcons, FiftyFourWithFourVariationSelectors) {
    const QStringList &icons = PageHeader::icons();
    ASSERT_EQ(icons.size(), 54);
    EXPECT_EQ(icons.first(), "📄");
    EXPECT_EQ(icons.last(), "🎥");
    QStringList selected;
    for (const QString &i : icons)
        if (i.endsWith(QChar(0xFE0F))) selected << i;
    EXPECT_EQ(selected, QStringList({"⚠️", "⚙️", "✏️", "⌨️"}));
    QStringList unique = icons;
    EXPECT_EQ(unique.removeDuplicates(), 0);
}

class PageHeaderTest : public testenv::PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        testnotes::clearNotesFiles();
        provider = std::make_unique<NotesProvider>(std::make_shared<NotesStorageService>());
        timers = std::make_shared<testenv::ManualPoolTimers>();
        await(provider->load());
    }
    void TearDown() override {
        delete editor;
        editor = nullptr;
        await(provider->flush());
        FilePicker::setAnswerForTesting({});
    }
    BlockPageEditor *open(const std::optional<QString> &cover, QList<NoteBlock> blocks = {}, QSize size = QSize(900, 700),
                          const QString &icon = QStringLiteral("📄")) {
        Note n;
        n.id = QStringLiteral("p");
        n.title = QStringLiteral("Title");
        n.icon = icon;
        n.cover = cover;
        n.blocks = std::move(blocks);
        n.createdAt = n.updatedAt = NoteTime::now();
        await(provider->restoreAll({n}));
        editor = new BlockPageEditor(
            n,
            [this](const QString &title, const QList<NoteBlock> &b, const QString &ic, const std::optional<QString> &cv, bool set) {
                return provider->updateBlocks(QStringLiteral("p"), b, {title, ic, cv, set});
            },
            {}, nullptr, provider.get(), timers);
        editor->resize(size);
        editor->show();
        (void)QTest::qWaitForWindowExposed(editor, 2000);
        QCoreApplication::processEvents();
        return editor;
    }
    void save() {
        timers->advance(std::chrono::milliseconds(900));
        await(provider->flush());
        QTest::qWait(10);
    }
    QString image(const QString &name) {
        const QString path = dir.filePath(name);
        QImage img(40, 20, QImage::Format_RGB32);
        img.fill(Qt::red);
        img.save(path);
        return path;
    }

    QTemporaryDir dir;
    std::unique_ptr<NotesProvider> provider;
    std::shared_ptr<testenv::ManualPoolTimers> timers;
    BlockPageEditor *editor = nullptr;
};

TEST_F(PageHeaderTest, InsetsFollowTheCoverAndTheWidth) {
    const struct {
        std::optional<QString> cover;
        int width;
        int top, side;
    } cases[] = {{QStringLiteral("g:1"), 900, 8, 56}, {std::nullopt, 900, 28, 56}, {std::nullopt, 500, 12, 16}, {QStringLiteral("g:1"), 500, 8, 16}};
    for (const auto &c : cases) {
        open(c.cover, {}, QSize(c.width, 700));
        const QMargins m = editor->headerBox()->layout()->contentsMargins();
        EXPECT_EQ(m.top(), c.top) << c.width;
        EXPECT_EQ(m.left(), c.side) << c.width;
        EXPECT_EQ(editor->iconButton()->height(), c.width >= 600 ? 60 : 48);
        if (c.cover) EXPECT_EQ(editor->coverBand()->height(), c.width >= 600 ? 170 : 120);
        else EXPECT_NE(editor->addCoverButton(), nullptr);
        delete editor;
        editor = nullptr;
    }
    // Setting a cover shrinks the top inset at once.
    open(std::nullopt);
    editor->addCoverButton()->click();
    auto *sheet = editor->window()->findChild<OverlayPanel *>(QStringLiteral("coverSheet"));
    ASSERT_NE(sheet, nullptr);
    sheet->findChild<QPushButton *>(QStringLiteral("coverTile3"))->click();
    EXPECT_EQ(editor->cover(), "g:3");
    EXPECT_EQ(editor->headerBox()->layout()->contentsMargins().top(), 8);
    save();
    EXPECT_EQ(provider->byId(QStringLiteral("p"))->cover, "g:3");
}

TEST_F(PageHeaderTest, PickerMarksOnlyAnExactTile) {
    const struct {
        const char *cover;
        int marked;
    } cases[] = {{"g:4", 4}, {"g:10", -1}, {"g:0", 0}};
    for (const auto &c : cases) {
        open(QString::fromLatin1(c.cover));
        OverlayPanel *sheet = editor->_showCoverPicker();
        int marked = -1;
        for (int n = 0; n < 10; ++n)
            if (sheet->findChild<CoverTile *>(QStringLiteral("coverTile%1").arg(n))->chosen()) marked = n;
        EXPECT_EQ(marked, c.marked) << c.cover;
        sheet->close();
        delete editor;
        editor = nullptr;
    }
}

TEST_F(PageHeaderTest, ImageCoverFileGoneAndRemoved) {
    const QString path = image(QStringLiteral("cover.png"));
    open(QStringLiteral("i:") + path);
    ASSERT_NE(editor->coverBand(), nullptr);
    EXPECT_TRUE(editor->coverBand()->hasImage());
    EXPECT_FALSE(editor->coverBand()->showsNotFound());
    QFile::remove(path);
    await(provider->rename(QStringLiteral("p"), QStringLiteral("Other"))); // the store's change rebuilds
    QCoreApplication::processEvents();
    EXPECT_TRUE(editor->coverBand()->showsNotFound());
    EXPECT_EQ(editor->coverBand()->findChild<QLabel *>(QStringLiteral("coverNotFound"))->text(), "Cover image not found");
    EXPECT_EQ(editor->cover(), QStringLiteral("i:") + path);

    // Removing an image cover leaves the copied file where it is.
    const QString kept = image(QStringLiteral("kept.png"));
    delete editor;
    editor = nullptr;
    open(QStringLiteral("i:") + kept);
    editor->coverBand()->removeButton()->click();
    EXPECT_FALSE(editor->cover());
    EXPECT_EQ(editor->coverBand(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(kept));
    save();
    EXPECT_FALSE(provider->byId(QStringLiteral("p"))->cover);
}

TEST_F(PageHeaderTest, OtherCoverTextGivesAnEmptyBand) {
    open(QStringLiteral("pattern"));
    CoverBand *band = editor->coverBand();
    ASSERT_NE(band, nullptr);
    EXPECT_FALSE(band->gradient());
    EXPECT_FALSE(band->hasImage());
    EXPECT_FALSE(band->showsNotFound());
    EXPECT_TRUE(band->changeButton()->isVisible());
    EXPECT_TRUE(band->removeButton()->isVisible());
    EXPECT_EQ(band->width() - band->removeButton()->geometry().right() - 1, 16);
    EXPECT_EQ(band->height() - band->removeButton()->geometry().bottom() - 1, 10);
}

TEST_F(PageHeaderTest, UploadImportsAndAFailureKeepsTheCover) {
    const QString source = image(QStringLiteral("source.png"));
    open(QStringLiteral("g:2"));
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) -> std::optional<QString> {
        return QStringLiteral("/nowhere/missing.png");
    });
    await(editor->_uploadCoverImage());
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->cover(), "g:2");
    EXPECT_EQ(FloatingMessage::current(editor), "Cover image could not be saved.");
    FilePicker::setAnswerForTesting([&](FilePicker::Kind, const QString &) -> std::optional<QString> { return source; });
    await(editor->_uploadCoverImage());
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->cover());
    ASSERT_TRUE(editor->cover()->startsWith("i:"));
    const QString copy = editor->cover()->mid(2);
    EXPECT_NE(copy, source);
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_TRUE(editor->coverBand()->hasImage());
    // A cancelled choice changes nothing.
    FilePicker::setAnswerForTesting([](FilePicker::Kind, const QString &) -> std::optional<QString> { return std::nullopt; });
    await(editor->_uploadCoverImage());
    EXPECT_EQ(editor->cover(), QStringLiteral("i:") + copy);
}

TEST_F(PageHeaderTest, IconSheetTintsTheCurrentIconOnly) {
    open(std::nullopt, {}, QSize(900, 700), QStringLiteral("🦄"));
    EXPECT_EQ(editor->iconButton()->text(), "🦄");
    EXPECT_EQ(editor->iconButton()->cursor().shape(), Qt::PointingHandCursor);
    OverlayPanel *sheet = editor->_showIconPicker();
    QList<QToolButton *> choices = sheet->findChildren<QToolButton *>(QStringLiteral("iconChoice"));
    ASSERT_EQ(choices.size(), 54);
    EXPECT_TRUE(std::none_of(choices.begin(), choices.end(), [](QToolButton *b) { return b->property("current").toBool(); }));
    choices[13]->click(); // ✅
    EXPECT_EQ(editor->icon(), "✅");
    EXPECT_EQ(editor->iconButton()->text(), "✅");
    sheet = editor->_showIconPicker();
    choices = sheet->findChildren<QToolButton *>(QStringLiteral("iconChoice"));
    EXPECT_EQ(std::count_if(choices.begin(), choices.end(), [](QToolButton *b) { return b->property("current").toBool(); }), 1);
    EXPECT_TRUE(choices[13]->property("current").toBool());
    sheet->close();
    save();
    EXPECT_EQ(provider->byId(QStringLiteral("p"))->icon, "✅");
}

TEST_F(PageHeaderTest, EnterInTheTitleMovesToTheFirstBlock) {
    NoteBlock a;
    a.id = QStringLiteral("a");
    a.content = QStringLiteral("first block");
    open(std::nullopt, {a});
    PageTitleField *title = editor->titleField();
    EXPECT_EQ(title->placeholderText(), "Untitled");
    EXPECT_EQ(title->font().pixelSize(), 40);
    title->setFocus();
    title->moveCursor(QTextCursor::End);
    editor->controllerFor("a")->setCursor(5);
    QTest::keyClick(title, Qt::Key_Return);
    timers->advance(std::chrono::milliseconds(60));
    QCoreApplication::processEvents();
    EXPECT_EQ(title->text(), "Title");
    EXPECT_TRUE(editor->focusNodeFor("a")->hasFocus());
    EXPECT_EQ(editor->controllerFor("a")->selectionStart(), 0);
    EXPECT_EQ(editor->fieldFor("a")->textCursor().position(), 0);
    // Shift+Enter: a second title line.
    title->setFocus();
    title->moveCursor(QTextCursor::End);
    QTest::keyClick(title, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(title, QStringLiteral("two"));
    EXPECT_EQ(title->text(), "Title\ntwo");
    const int oneLine = title->height();
    QTest::keyClick(title, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(title, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClick(title, Qt::Key_Return, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_GT(title->height(), oneLine / 2);
    EXPECT_LE(title->height(), 3 * title->fontMetrics().lineSpacing() + 16);
    save();
    EXPECT_TRUE(provider->byId(QStringLiteral("p"))->title.startsWith("Title\ntwo"));
}

} // namespace page_header_test
