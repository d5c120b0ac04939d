// The local terminal's typeface and size offscreen: the stored setting read at start, the size
// keys, the font dialog, and the four named faces in the font database.
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "domain/services/local_terminal/font_prefs.h"
#include "domain/services/local_terminal/tab.h"
#include "platform/preferences.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "support/test_env.h"
#include "../../../domain/services/local_terminal/local_terminal_fakes.h"

namespace local_terminal_fonts_test {

using namespace lterm;

namespace {

class FontsTest : public testenv::PreferencesTest {
protected:
    void TearDown() override {
        window.reset();
        for (const auto &t : globalTabs()) t->dispose();
        globalTabs().clear();
    }
    LocalTerminalScreen *open() {
        LocalTerminalScreen::Options o;
        o.shell = ltermtest::fakeContext(std::make_shared<ltermtest::FakePtyLog>());
        window = std::make_unique<QWidget>();
        window->resize(900, 600);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto *screen = new LocalTerminalScreen(std::move(o), window.get());
        layout->addWidget(screen);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 3000));
        QCoreApplication::processEvents();
        return screen;
    }
    static std::optional<QString> stored() { return Preferences::instance().getString(FontPrefs::kKey); }
    // The first pane's terminal font.
    static QFont paneFont(LocalTerminalScreen *screen) { return screen->paneViews().first()->terminalView()->terminalFont(); }
    std::unique_ptr<QWidget> window;
};

} // namespace

TEST_F(FontsTest, TheFourNamedFacesAreInTheFontDatabase) {
    for (const QString face : {"JetBrains Mono", "Fira Code", "IBM Plex Mono", "Source Code Pro"}) {
        const QString family = AppTheme::terminalFaceFamily(face);
        EXPECT_TRUE(family.startsWith(face)) << face.toStdString() << " loaded as " << family.toStdString();
        EXPECT_TRUE(QFontDatabase::families().contains(family)) << face.toStdString();
        EXPECT_TRUE(QFontDatabase::isFixedPitch(family)) << face.toStdString();
    }
    EXPECT_TRUE(AppTheme::terminalFaceFamily("Comic Sans").isEmpty());
}

TEST_F(FontsTest, TheStoredSettingIsReadAtStartAndReachesThePanes) {
    Preferences::instance().setString(FontPrefs::kKey, R"({"size":40,"font":"ibm"})");
    LocalTerminalScreen *screen = open();
    EXPECT_EQ(screen->fontSize(), 28);
    EXPECT_EQ(screen->fontChoice(), "ibm");
    EXPECT_EQ(paneFont(screen).family(), AppTheme::terminalFaceFamily("IBM Plex Mono"));
    EXPECT_EQ(paneFont(screen).pointSizeF(), 28);
    EXPECT_EQ(*stored(), R"({"size":40,"font":"ibm"})") << "reading writes nothing";
}

TEST_F(FontsTest, SizeKeysStepInRangeAndSayTheSize) {
    LocalTerminalScreen *screen = open();
    TerminalView *view = screen->paneViews().first()->terminalView();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == view; }, 3000));
    struct Case {
        const char *what;
        qreal from;
        int step;
        qreal to;
        QString toast; // empty: none, and nothing stored
    } cases[] = {
        {"larger", 13, +1, 14, "Size: 14"},
        {"at the top", 28, +1, 28, ""},
        {"at the bottom", 8, -1, 8, ""},
        {"reset at the default", 13, 0, 13, ""},
        {"reset from 20", 20, 0, 13, "Size: 13"},
        {"smaller", 20, -1, 19, "Size: 19"},
    };
    const Qt::Key keyOf[] = {Qt::Key_Minus, Qt::Key_0, Qt::Key_Equal}; // by step + 1
    for (const Case &c : cases) {
        screen->setFontChoice("fira");
        screen->setFontSize(c.from);
        Preferences::instance().remove(FontPrefs::kKey);
        FloatingMessage::show(screen, "quiet", 2000);
        QTest::keyClick(view, keyOf[c.step + 1], Qt::ControlModifier);
        EXPECT_EQ(screen->fontSize(), c.to) << c.what;
        EXPECT_EQ(screen->fontChoice(), "fira") << c.what << ": the face stays";
        EXPECT_EQ(paneFont(screen).pointSizeF(), c.to) << c.what;
        EXPECT_EQ(FloatingMessage::current(screen), c.toast.isEmpty() ? QString("quiet") : c.toast) << c.what;
        if (c.toast.isEmpty())
            EXPECT_FALSE(stored()) << c.what;
        else
            EXPECT_EQ(*stored(), QString(R"({"size":%1.0,"font":"fira"})").arg(c.to)) << c.what;
    }
}

TEST_F(FontsTest, TheDialogChangesTheFaceAndSizeAtOnceAndResets) {
    LocalTerminalScreen *screen = open();
    auto done = screen->openFontDialog();
    QWidget *dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dialog = window->findChild<QWidget *>("ltermFontDialog");
        return dialog && dialog->isVisible();
    }, 3000));
    QStringList names;
    const QList<QRadioButton *> radios = dialog->findChildren<QRadioButton *>("ltermFontChoice");
    for (QRadioButton *r : radios) names << r->text() + (r->isChecked() ? "*" : "");
    EXPECT_EQ(names, (QStringList{"Sistem (Menlo / Consolas)*", "JetBrains Mono", "Source Code Pro", "Fira Code", "IBM Plex Mono"}));
    auto *preview = dialog->findChild<QLabel *>("ltermFontPreview");
    EXPECT_EQ(preview->text(), "$ git status --short  # 0O1lI|");

    radios[2]->click();
    EXPECT_EQ(*stored(), R"({"size":13.0,"font":"source"})");
    EXPECT_EQ(paneFont(screen).family(), AppTheme::terminalFaceFamily("Source Code Pro"));
    EXPECT_EQ(preview->font().family(), AppTheme::terminalFaceFamily("Source Code Pro"));

    auto *slider = dialog->findChild<QSlider *>("ltermFontSlider");
    EXPECT_EQ(slider->minimum(), 8);
    EXPECT_EQ(slider->maximum(), 28);
    slider->setValue(21);
    EXPECT_EQ(*stored(), R"({"size":21.0,"font":"source"})");
    slider->setValue(22); // every step is stored
    EXPECT_EQ(*stored(), R"({"size":22.0,"font":"source"})");
    EXPECT_EQ(dialog->findChild<QLabel *>("ltermFontSizeValue")->text(), "22");
    EXPECT_EQ(paneFont(screen).pointSizeF(), 22);
    EXPECT_EQ(preview->font().pointSizeF(), 22);

    dialog->findChild<QPushButton *>("ltermFontReset")->click();
    EXPECT_EQ(*stored(), R"({"size":13.0,"font":"system"})");
    EXPECT_TRUE(radios[0]->isChecked());
    EXPECT_EQ(slider->value(), 13);
    EXPECT_EQ(paneFont(screen).family(), AppTheme::monospaceFont().family());
    dialog->findChild<QPushButton *>("ltermFontClose")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.isFinished(); }, 3000));
    EXPECT_EQ(*stored(), R"({"size":13.0,"font":"system"})") << "closing changes nothing";
}

} // namespace local_terminal_fonts_test
