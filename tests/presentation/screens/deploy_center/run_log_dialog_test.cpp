// The run status words and dot, and the run log dialog offscreen: which chips a run gets, the
// empty log, and Copy All. With WF_SCREENSHOT set, the dialog is saved in both looks.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/run_log_dialog.h"
#include "support/qt_printers.h"
#include "support/screenshot_folder.h"

namespace run_log_dialog_test {

namespace {

class RunLogDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppStrings::setLanguage("en");
        window = deploycentertest::showWindow();
    }
    void TearDown() override { deploycentertest::closeWindow(window); }
    static DeployRun run(const QString &status) {
        DeployRun r;
        r.id = "run_1";
        r.configId = "dep_1";
        r.status = status;
        r.startedAt = QDateTime(QDate(2025, 3, 5), QTime(9, 7));
        return r;
    }
    DeployConfig config;
    std::unique_ptr<QWidget> window;
};

TEST_F(RunLogDialogTest, StatusWordsAndColours) {
    const auto &c = AppTheme::colors();
    const struct {
        const char *status, *label;
        QColor colour;
    } cases[] = {
        {"success", "Last deploy succeeded", QColor(0x4C, 0xAF, 0x50)},
        {"failed", "Last deploy FAILED", c.error},
        {"rolledback", "Rolled back", QColor(0xFF, 0x98, 0x00)},
        {"running", "Running", c.secondaryText},
        {"unknown", "unknown", c.secondaryText},
        {"queued", "queued", c.secondaryText},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(_statusLabel(k.status), k.label) << k.status;
        EXPECT_EQ(_statusDotColor(k.status), k.colour) << k.status;
    }
    std::unique_ptr<QLabel> dot(_statusDot("failed"));
    EXPECT_EQ(dot->size(), QSize(7, 7));
    AppStrings::setLanguage("id");
    EXPECT_EQ(_statusLabel("failed"), "Deploy terakhir GAGAL");
    AppStrings::setLanguage("en");
}

TEST_F(RunLogDialogTest, ChipsFollowTheDurationAndTheCommit) {
    DeployRun bare = run("success");
    auto *a = _showRunLog(window.get(), config, bare);
    EXPECT_EQ(a->chipTexts(), (QStringList{"Last deploy succeeded", "5/3/2025 09:07"}));
    a->close();

    DeployRun full = run("failed");
    full.durationMs = 61500;
    full.previousSha = "1111111111111111111111111111111111111111";
    full.newSha = "abcdef0123456789abcdef0123456789abcdef01";
    full.summary = "Pipeline stopped because a step failed.";
    auto *b = _showRunLog(window.get(), config, full);
    EXPECT_EQ(b->chipTexts(), (QStringList{"Last deploy FAILED", "5/3/2025 09:07", "Duration: 1m 2s", "abcdef012345"}));
    b->close();

    // An empty new commit falls back to the previous one.
    full.newSha = QString();
    auto *c = _showRunLog(window.get(), config, full);
    EXPECT_EQ(c->chipTexts().last(), "111111111111");
    c->close();
}

TEST_F(RunLogDialogTest, AnEmptyLogShowsItsLineAndCannotBeCopied) {
    for (const QString &log : {QString(), QString(" \n\t")}) {
        DeployRun r = run("running");
        r.log = log;
        auto *d = _showRunLog(window.get(), config, r);
        ASSERT_TRUE(d->findChild<QLabel *>("runLogEmpty"));
        EXPECT_EQ(d->findChild<QLabel *>("runLogEmpty")->text(), "(no log stored for this run)");
        EXPECT_FALSE(d->copyButton()->isEnabled());
        EXPECT_FALSE(d->findChild<QPlainTextEdit *>("runLogText"));
        d->close();
    }
    DeployRun r = run("success");
    r.log = "🔌 Connect a@b:22\n✅ SSH connected.\n";
    r.summary = "Deploy succeeded + health OK.";
    r.durationMs = 4200;
    r.newSha = "abcdef0123456789";
    auto *d = _showRunLog(window.get(), config, r);
    ASSERT_TRUE(d->copyButton()->isEnabled());
    EXPECT_EQ(d->findChild<QPlainTextEdit *>("runLogText")->toPlainText(), r.log);
    d->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), r.log);
    d->close();
}

TEST_F(RunLogDialogTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    DeployRun r = run("failed");
    r.durationMs = 48250;
    r.previousSha = "9f1c2d3e4b5a69788796a5b4c3d2e1f009182736";
    r.newSha = "4b5a69788796a5b4c3d2e1f0091827369f1c2d3e";
    r.summary = "Pipeline succeeded but health check failed (HTTP 502 · https://app.example.test/health).";
    QStringList lines{"🔌 Connect deploy@203.0.113.7:22", "✅ SSH connected.", QString(31, QChar(0x2501)), "🚀 SHIP IT — Shop API",
                      "📸 Snapshot versi sekarang: 9f1c2d3e4b5a", "", "\u25B6\uFE0E Pull"};
    for (int i = 0; i < 30; ++i) lines << QString("  building module %1 ...").arg(i);
    r.log = lines.join('\n') + '\n';
    config.alias = "Shop API";
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        auto *d = _showRunLog(window.get(), config, r);
        QTest::qWait(300);
        shotfolder::save(*window, "runlog-" + suffix);
        d->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace
} // namespace run_log_dialog_test
