// With WF_SCREENSHOT_DIR set, the explorer is saved there at 1,280 × 860 in both themes over a
// generated tree: the four views, the loading overlay, the context menu's dialog and the
// selection bar, and the folder view below 720 wide.
#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "presentation/screens/space_lens/space_lens_screen.h"
#include "support/await.h"
#include "support/dialogs.h"

namespace space_lens_shots_test {

using testawait::spinUntil;

class SpaceLensShots : public cleanerhome::CleanerHome {
protected:
    void makeTree() {
        const struct {
            const char *path;
            int kib;
        } files[] = {
            {"Videos/holiday-2024.mp4", 48000}, {"Videos/talk.mkv", 21000},       {"Music/album/01.flac", 9000},
            {"Music/album/02.flac", 8500},      {"Pictures/raw/IMG_0042.CR2", 6400}, {"Pictures/cat.jpg", 2300},
            {"Downloads/debian.iso", 30000},    {"Downloads/setup.deb", 3100},     {"Documents/thesis.pdf", 4200},
            {"Documents/budget.xlsx", 300},     {"Projects/app/main.cpp", 40},     {"Projects/app/build/app.bin", 12000},
            {"notes.md", 12},                   {".bashrc", 4},
        };
        for (const auto &f : files) file(QString::fromUtf8(f.path), QByteArray(f.kib * 1024, 'x'));
        for (int i = 0; i < 600; ++i) file(QStringLiteral("Projects/app/src/m%1.js").arg(i), QByteArray(900, 's'));
    }
    void shoot(QWidget *w, const QString &name, bool dark) {
        QApplication::processEvents();
        spinUntil([] { return false; }, 150);
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->window()->grab().save(dir + QStringLiteral("/space-lens-%1-%2.png").arg(name, dark ? "dark" : "light")));
    }
};

TEST_F(SpaceLensShots, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    AppStrings::setLanguage(QStringLiteral("en"));
    makeTree();
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        QWidget host;
        host.resize(1280, 860);
        auto *box = new QVBoxLayout(&host);
        box->setContentsMargins(0, 0, 0, 0);
        auto *s = new SpaceLensScreen(&host, home);
        box->addWidget(s);
        host.show();
        ASSERT_TRUE(spinUntil([&] { return !s->state().loading; }, 30000));
        // The overlay as a running scan shows it, over the measured folder.
        s->state().loading = true;
        s->state().progressText = at(QStringLiteral("Projects/app/src/m123.js"));
        Q_EMIT s->state().changed();
        shoot(s, "overlay", dark);
        s->state().loading = false;
        Q_EMIT s->state().changed();
        for (const LensEntryPtr &e : s->state().entries)
            if (e->name == QLatin1String("Videos")) s->state().setHighlighted(e);
        shoot(s, "folder", dark);
        for (int view = 1; view < 4; ++view) {
            s->findChild<QPushButton *>(QStringLiteral("spaceLensSegment%1").arg(view))->click();
            shoot(s, QStringList{"", "treemap", "largest", "types"}[view], dark);
        }
        s->findChild<QPushButton *>(QStringLiteral("spaceLensSegment0"))->click();
        s->state().setSelecting(true);
        for (const LensEntryPtr &e : s->state().entries)
            if (e->name == QLatin1String("Downloads") || e->name == QLatin1String("notes.md")) s->state().toggleSelected(e);
        shoot(s, "selection", dark);
        s->findChild<QPushButton *>(QStringLiteral("spaceLensSelectionTrash"))->click();
        shoot(s, "trash-dialog", dark);
        testdialogs::answerCard(QStringLiteral("spaceLensTrashDialog"), QStringLiteral("dialogCancel"), 2000);
        s->state().setSelecting(false);
        host.resize(700, 860);
        shoot(s, "folder-narrow", dark);
    }
    AppTheme::apply(false);
}

} // namespace space_lens_shots_test
