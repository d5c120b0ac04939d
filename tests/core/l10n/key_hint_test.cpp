#include "core/l10n/key_hint.h"

#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"

namespace key_hint_test {

using KeyHint::Where;

TEST(KeyHint, TheTablesMacOsChordsReadAsThisPlatformBindsThem) {
    struct Case {
        const char *text;
        Where where;
        const char *onLinux;
    } cases[] = {
        {"Simpan (⌘S)", Where::app, "Simpan (Ctrl+S)"},
        {"Save As (⌘⇧S)", Where::app, "Save As (Ctrl+Shift+S)"},
        {"Run (⌘+Enter)", Where::app, "Run (Ctrl+Enter)"},
        {"Pesan commit  (⌘↵)", Where::app, "Pesan commit  (Ctrl+Enter)"},
        {"zoom ⌘⇧↵", Where::app, "zoom Ctrl+Shift+Enter"},
        {"tabs ⌘1–⌘9", Where::app, "tabs Ctrl+1–Ctrl+9"},
        {"font ⌘+ / ⌘-", Where::app, "font Ctrl++ / Ctrl+-"},
        {"split ⌘⌥D", Where::app, "split Ctrl+Alt+D"},
        {"⌘ + klik", Where::app, "Ctrl + klik"},
        {"Find (⌘F) · Replace (⌘H)", Where::app, "Find (Ctrl+F) · Replace (Ctrl+H)"},
        {"no keys here", Where::app, "no keys here"},
        // In a terminal plain Ctrl chords are the program's: the application's take Shift.
        {"Copy\t⌘C", Where::terminal, "Copy\tCtrl+Shift+C"},
        {"Paste\t⌘V", Where::terminal, "Paste\tCtrl+Shift+V"},
        {"palette ⌘⇧P", Where::terminal, "palette Ctrl+Shift+P"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KeyHint::inTextFor(QString::fromUtf8(c.text), c.where, false), QString::fromUtf8(c.onLinux)) << c.text;
        // macOS reads the table's own notation.
        EXPECT_EQ(KeyHint::inTextFor(QString::fromUtf8(c.text), c.where, true), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(KeyHint, ABoundChordReadsTheSameWayOnEitherPlatform) {
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    struct Case {
        QKeyCombination keys;
        const char *onLinux;
        const char *macos;
    } cases[] = {
        {QKeyCombination(ctrl, Qt::Key_S), "Ctrl+S", "⌘S"},
        {QKeyCombination(ctrl | shift, Qt::Key_N), "Ctrl+Shift+N", "⌘⇧N"},
        {QKeyCombination(ctrl | shift | alt, Qt::Key_D), "Ctrl+Shift+Alt+D", "⌘⌥⇧D"},
        {QKeyCombination(ctrl | shift, Qt::Key_Return), "Ctrl+Shift+Enter", "⌘⇧↵"},
        {QKeyCombination(ctrl, Qt::Key_Equal), "Ctrl+=", "⌘="},
        {QKeyCombination(ctrl | Qt::KeypadModifier, Qt::Key_1), "Ctrl+1", "⌘1"},
        {QKeyCombination(Qt::MetaModifier, Qt::Key_1), "Meta+1", "⌃1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KeyHint::ofFor(c.keys, false), QString::fromUtf8(c.onLinux)) << c.onLinux;
        EXPECT_EQ(KeyHint::ofFor(c.keys, true), QString::fromUtf8(c.macos)) << c.onLinux;
    }
    EXPECT_EQ(KeyHint::range(QKeyCombination(ctrl, Qt::Key_1), QKeyCombination(ctrl, Qt::Key_9)), "Ctrl+1–Ctrl+9");
    EXPECT_EQ(KeyHint::of(QKeySequence(ctrl | Qt::Key_K)), "Ctrl+K");
}

TEST(KeyHint, NoTextOfTheTableShowsTheCommandKeyOnLinux) {
    for (const QString &lang : AppStrings::languages())
        for (const QString &key : AppStrings::keys()) EXPECT_FALSE(AppStrings::of(key, lang).contains(u'⌘')) << key.toStdString();
    // The chord of a hint is turned, not dropped.
    EXPECT_EQ(AppStrings::of("cq_run_tooltip", "en"), "Run (Ctrl+Enter)");
    EXPECT_EQ(AppStrings::of("rest_save_as_new_tip", "id"), "Save As — Request baru (Ctrl+Shift+S)");
}

} // namespace key_hint_test
