// With WF_SCREENSHOT_DIR set, the cleaner is saved there at 1,280 × 860 in both themes over a
// generated home: the overview before and after a scan, a detail with a search, the scan and
// clean banners, the scan picker and the result dialog.
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/cleaner/cleaner_home.h"
#include "domain/services/cleaner/cleaner_scan_cache.h"
#include "presentation/screens/mac_cleaner/mac_cleaner_screen.h"
#include "support/await.h"
#include "support/dialogs.h"

namespace mac_cleaner_shots_test {

using testawait::spinUntil;

class MacCleanerShots : public cleanerhome::CleanerHome {
protected:
    void makeTree() {
        for (int p = 0; p < 6; ++p) {
            file(QStringLiteral("Projects/app%1/node_modules/react/index.js").arg(p), QByteArray((p + 1) * 90000, 'n'));
            file(QStringLiteral("Projects/app%1/build/out.bin").arg(p), QByteArray((p + 2) * 50000, 'b'));
            file(QStringLiteral("Projects/app%1/tool/__pycache__/m.pyc").arg(p), QByteArray(9000, 'p'));
        }
        file(QStringLiteral(".cache/thumbnails/big.png"), QByteArray(400000, 't'));
        file(QStringLiteral(".cache/fontconfig/cache-8"), QByteArray(30000, 'f'));
        file(QStringLiteral(".npm/_cacache/index-v5/aa"), QByteArray(120000, 'i'));
        file(QStringLiteral(".cache/pip/http/x"), QByteArray(60000, 'h'));
    }
    void shoot(QWidget *w, const QString &name, bool dark) {
        QApplication::processEvents();
        spinUntil([] { return false; }, 150);
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        EXPECT_TRUE(w->window()->grab().save(dir + QStringLiteral("/mac-cleaner-%1-%2.png").arg(name, dark ? "dark" : "light")));
    }
};

TEST_F(MacCleanerShots, LooksAreSavedForAPersonToCompare) {
    if (qEnvironmentVariable("WF_SCREENSHOT_DIR").isEmpty()) GTEST_SKIP() << "WF_SCREENSHOT_DIR not set";
    AppStrings::setLanguage(QStringLiteral("en"));
    makeTree();
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        CleanerScanCache::_clearScanCache();
        QWidget host;
        host.resize(1280, 860);
        auto *box = new QVBoxLayout(&host);
        box->setContentsMargins(0, 0, 0, 0);
        auto *s = new MacCleanerScreen(&host);
        box->addWidget(s);
        host.show();
        shoot(s, "overview-empty", dark);
        MacCleanerState &st = s->state();
        testawait::await(st._scanAll(), 60000);
        st._status = QStringLiteral("Scanning node_modules (12/40)…");
        st._scanning = true;
        Q_EMIT st.changed();
        shoot(s, "scan-banner", dark);
        st._scanning = false;
        st._status.clear();
        Q_EMIT st.changed();
        shoot(s, "overview-scanned", dark);
        st._selectAllInGroup(QStringLiteral("Developer"));
        st._cleaning = true;
        st._cleanDone = 4;
        st._cleanTotal = 13;
        st._cleanLabel = QStringLiteral("node_modules");
        Q_EMIT st.changed();
        shoot(s, "clean-banner", dark);
        st._cleaning = false;
        st._cleanTotal = 0;
        st._openCategoryId = QStringLiteral("node_modules");
        Q_EMIT st.changed();
        for (QLineEdit *e : s->findChildren<QLineEdit *>(QStringLiteral("macCleanerSearch")))
            if (e->isVisible()) e->setText(QStringLiteral("APP"));
        shoot(s, "detail-search", dark);
        st._openCategoryId.reset();
        Q_EMIT st.changed();
        s->_showScanPicker();
        shoot(s, "picker", dark);
        testdialogs::answerCard(QStringLiteral("macCleanerScanPicker"), QStringLiteral("dialogCancel"), 2000);
        s->_cleanSelected();
        testdialogs::answerCard(QStringLiteral("macCleanerConfirmDialog"), QStringLiteral("dialogConfirm"), 2000);
        ASSERT_TRUE(testdialogs::cardNamed(QStringLiteral("macCleanerResultDialog"), 30000));
        shoot(s, "result", dark);
        testdialogs::answerCard(QStringLiteral("macCleanerResultDialog"), QStringLiteral("dialogOk"), 2000);
        makeTree(); // again for the dark round
    }
    AppTheme::apply(false);
}

} // namespace mac_cleaner_shots_test
