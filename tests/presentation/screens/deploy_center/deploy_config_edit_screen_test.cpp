// The deploy target editor offscreen over the real stores: what Save writes (the defaults and
// the interval rule), presets and the step cards, new steps in both languages, the linked
// repository, back with and without the unsaved-work question, the server field's rules, and a
// DNS pick closed without a choice.
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>

#include "presentation/screens/deploy_center/cloud_dns_picker_sheet.h"
#include "presentation/screens/deploy_center/deploy_center_fixture.h"
#include "presentation/screens/deploy_center/deploy_config_edit_screen.h"
#include "presentation/screens/deploy_center/git_repo_picker_sheet.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "support/dialogs.h"
#include "support/dns_provider_fakes.h"
#include "support/screenshot_folder.h"

namespace deploy_config_edit_screen_test {

namespace {
using testawait::await;
using testawait::spinUntil;

class DeployEditTest : public deploycentertest::DeployCenterFixture {
protected:
    DeployConfigEditScreen *edit(std::optional<DeployConfig> target = std::nullopt) {
        auto *e = new DeployConfigEditScreen(std::move(target), DeployEditDeps{deploys.get(), ssh.get(), git.get(), fakes.endpoints()},
                                             window.get());
        e->resize(window->size());
        e->show();
        QCoreApplication::processEvents();
        return e;
    }
    QLineEdit *field(DeployConfigEditScreen *e, const char *name) const { return e->findChild<QLineEdit *>(name); }
    void saveAndWait(DeployConfigEditScreen *e, int expectedTargets) {
        e->_save();
        ASSERT_TRUE(spinUntil([&] { return deploys->configs().size() == expectedTargets; }, 5000));
    }
    QStringList stepNames(DeployConfigEditScreen *e, const char *card) const {
        QStringList out;
        for (QWidget *w : allShown<QWidget>(e, card)) out << w->findChild<QLineEdit *>("deployStepName")->text();
        return out;
    }
    static QStringList labels(const QList<DeployStep> &steps) {
        QStringList out;
        for (const DeployStep &s : steps) out << s.label;
        return out;
    }

    dnsfake::Fakes fakes;
};

} // namespace

TEST_F(DeployEditTest, SaveReplacesEmptyFieldsAndClampsTheInterval) {
    addProfile("p1");
    const struct {
        QString interval;
        int minutes;
    } cases[] = {{"abc", 5}, {"", 5}, {"0", 1}, {"-3", 1}, {"5000", 1440}, {" 30 ", 30}};
    int n = 0;
    for (const auto &c : cases) {
        DeployConfigEditScreen *e = edit();
        type(field(e, "deployEditAlias"), "   ");
        type(field(e, "deployEditBranch"), "");
        EXPECT_EQ(e->branchCheckText(), "Branch must = main");
        type(field(e, "deployEditEnvPath"), "");
        type(field(e, "deployEditInterval"), c.interval); // read although the watch is off
        type(field(e, "deployEditPath"), "  /srv/app ");
        saveAndWait(e, ++n);
        const DeployConfig saved = *deploys->config(e->workingCopy().id);
        EXPECT_EQ(saved.watchIntervalMin, c.minutes) << c.interval.toStdString();
        EXPECT_EQ(saved.alias, "Deploy");
        EXPECT_EQ(saved.branch, "main");
        EXPECT_EQ(saved.envFilePath, ".env");
        EXPECT_EQ(saved.projectPath, "/srv/app");
        EXPECT_EQ(saved.sshProfileId, "p1");
    }
}

TEST_F(DeployEditTest, PresetsAndStepCards) {
    addProfile("p1");
    DeployConfigEditScreen *e = edit();
    EXPECT_EQ(e->workingCopy().preset, DeployStackPreset::custom);
    e->_addStep();
    e->_addPreflightCommand();
    QList<QWidget *> cards = allShown<QWidget>(e, "deployEditStepCard");
    ASSERT_FALSE(cards.isEmpty());
    QLineEdit *name = cards.last()->findChild<QLineEdit *>("deployStepName");
    EXPECT_EQ(name->text(), "New step");
    QTest::keyClicks(name, " x ");
    QTest::keyClicks(cards.last()->findChild<QPlainTextEdit *>("deployStepCommand"), "make  ");
    EXPECT_EQ(e->workingCopy().steps.last().label, "New step x "); // untrimmed, at once
    EXPECT_EQ(e->workingCopy().steps.last().command, "make  ");
    const QList<DeployStep> edited = e->workingCopy().steps;

    e->_applyPreset(DeployStackPreset::custom);
    EXPECT_EQ(e->workingCopy().steps, edited);
    const QList<DeployStep> laravel = DeployStackPresetX::defaultSteps(DeployStackPreset::laravel);
    e->_applyPreset(DeployStackPreset::laravel);
    EXPECT_EQ(e->workingCopy().steps, laravel);
    EXPECT_EQ(stepNames(e, "deployEditStepCard"), labels(laravel));
    // The chosen chip again still replaces edits.
    QTest::keyClicks(allShown<QWidget>(e, "deployEditStepCard").first()->findChild<QLineEdit *>("deployStepName"), "!");
    QTest::mouseClick(e->findChild<QAbstractButton *>("deployEditPreset_laravel"), Qt::LeftButton);
    EXPECT_EQ(e->workingCopy().steps, laravel);
    EXPECT_EQ(labels(e->workingCopy().preflightCommands), QStringList{"Test"});

    // Removing a step: every card shows and writes the step now at its place.
    QTest::mouseClick(allShown<QWidget>(e, "deployEditStepCard").first()->findChild<QPushButton *>("deployStepDelete"), Qt::LeftButton);
    EXPECT_EQ(stepNames(e, "deployEditStepCard"), labels(laravel.mid(1)));
    QTest::keyClicks(allShown<QWidget>(e, "deployEditStepCard").first()->findChild<QLineEdit *>("deployStepName"), "+");
    EXPECT_EQ(e->workingCopy().steps.first().label, laravel.at(1).label + "+");
    EXPECT_TRUE(allShown<QWidget>(e, "deployEditPreflightCard").first()->findChildren<QCheckBox *>("deployStepContinue").isEmpty());
}

TEST_F(DeployEditTest, NewStepNamesFollowTheLanguage) {
    addProfile("p1");
    const struct {
        const char *lang, *step;
    } cases[] = {{"id", "Step baru"}, {"en", "New step"}};
    for (const auto &c : cases) {
        AppStrings::setLanguage(c.lang);
        DeployConfigEditScreen *e = edit();
        e->_addStep();
        e->_addPreflightCommand();
        EXPECT_EQ(e->workingCopy().steps.last().label, c.step);
        EXPECT_EQ(e->workingCopy().preflightCommands.last().label, "Test");
    }
    AppStrings::setLanguage("en");
}

TEST_F(DeployEditTest, LinkedRepositoryAndBranch) {
    addProfile("p1");
    DeployConfigEditScreen *e = edit();
    type(field(e, "deployEditBranch"), "dev");
    e->applyGitRepoResult({"", "acme/shop", "git@h:acme/shop.git"}); // no branch: the field stays
    EXPECT_EQ(field(e, "deployEditBranch")->text(), "dev");
    EXPECT_EQ(e->findChild<QLabel *>("deployEditRepoText")->text(), "acme/shop · branch dev");
    e->applyGitRepoResult({"release", "acme/shop", "git@h:acme/shop.git"});
    EXPECT_EQ(field(e, "deployEditBranch")->text(), "release");
    EXPECT_EQ(e->branchCheckText(), "Branch must = release");
    EXPECT_TRUE(e->findChild<QWidget *>("deployEditRepoRow")->isVisible());
    QTest::mouseClick(e->findChild<QPushButton *>("deployEditUnlinkRepo"), Qt::LeftButton);
    EXPECT_FALSE(e->findChild<QWidget *>("deployEditRepoRow")->isVisible());
    EXPECT_EQ(e->workingCopy().gitRepoFullName, "");
    EXPECT_EQ(e->workingCopy().gitRepoUrl, "");
    EXPECT_EQ(field(e, "deployEditBranch")->text(), "release");
}

TEST_F(DeployEditTest, BackAsksAfterEditsAndLeavesTheStoreAlone) {
    addProfile("p1");
    DeployConfig stored = addTarget("t1", "Shop", "p1");
    stored = *deploys->config("t1");
    {
        DeployConfigEditScreen *e = edit(stored);
        QSignalSpy left(e, &DeployConfigEditScreen::backRequested);
        e->back(); // nothing edited: no question
        EXPECT_EQ(left.count(), 1);
    }
    const struct {
        const char *answer;
        bool leaves;
    } answers[] = {{"unsavedCancel", false}, {"unsavedDiscard", true}, {"unsavedSave", true}};
    for (const auto &a : answers) {
        DeployConfigEditScreen *e = edit(*deploys->config("t1"));
        QSignalSpy left(e, &DeployConfigEditScreen::backRequested);
        type(field(e, "deployEditAlias"), "Renamed");
        e->_applyPreset(DeployStackPreset::nextjs);
        QTest::keyClicks(allShown<QWidget>(e, "deployEditStepCard").first()->findChild<QLineEdit *>("deployStepName"), "?");
        EXPECT_TRUE(e->hasUnsavedChanges());
        e->back();
        ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, a.answer, 5000)) << a.answer;
        EXPECT_EQ(spinUntil([&] { return left.count() == 1; }, a.leaves ? 5000 : 300), a.leaves) << a.answer;
        if (QString(a.answer) == "unsavedSave") {
            ASSERT_TRUE(spinUntil([&] { return deploys->config("t1")->alias == "Renamed"; }, 5000));
            EXPECT_EQ(deploys->config("t1")->preset, DeployStackPreset::nextjs);
        } else {
            EXPECT_EQ(deploys->config("t1")->toJson(), stored.toJson()) << a.answer; // steps included
        }
    }
}

TEST_F(DeployEditTest, ClosingTheToolWithPendingEditsAsks) {
    addProfile("p1");
    addTarget("t1", "Shop", "p1");
    DeployConfigEditScreen *e = edit(*deploys->config("t1"));
    EXPECT_TRUE(Unsaved::holders(window.get()).isEmpty());
    type(field(e, "deployEditBranch"), "hotfix");
    ASSERT_EQ(Unsaved::holders(window.get()).size(), 1);
    EXPECT_EQ(Unsaved::summaries(Unsaved::holders(window.get())), QStringList{"Edit Target: Shop"});
    QFuture<bool> closing = Unsaved::settle(window.get(), Unsaved::holders(window.get()), {});
    ASSERT_TRUE(testdialogs::answer(Unsaved::kDialogName, "unsavedSave", 5000));
    EXPECT_TRUE(await(closing));
    ASSERT_TRUE(spinUntil([&] { return deploys->config("t1")->branch == "hotfix"; }, 5000));
    EXPECT_FALSE(e->hasUnsavedChanges());
}

TEST_F(DeployEditTest, ServerFieldRules) {
    // No profile at all: a new target keeps "".
    {
        DeployConfigEditScreen *e = edit();
        EXPECT_EQ(e->shownServerId(), "");
        saveAndWait(e, 1);
        EXPECT_EQ(deploys->configs().first().sshProfileId, "");
    }
    addProfile("p1", "web");
    addProfile("p2", "db");
    const QString first = ssh->profiles().first().id;
    // An unknown id shows no choice and is kept.
    addTarget("t-unknown", "Gone", "p-deleted");
    DeployConfigEditScreen *e = edit(*deploys->config("t-unknown"));
    EXPECT_EQ(e->findChild<QComboBox *>("deployEditServer")->currentIndex(), -1);
    e->_save();
    EXPECT_EQ(e->workingCopy().sshProfileId, "p-deleted");
    EXPECT_EQ(deploys->config("t-unknown")->sshProfileId, "p-deleted");
    // An empty id, saved untouched, stores the first listed profile's.
    addTarget("t-empty", "Blank", "");
    e = edit(*deploys->config("t-empty"));
    EXPECT_EQ(e->shownServerId(), first);
    e->_save();
    ASSERT_TRUE(spinUntil([&] { return deploys->config("t-empty")->sshProfileId == first; }, 5000));
    // Choosing sets the id.
    e = edit(*deploys->config("t-empty"));
    const QString other = ssh->profiles().last().id;
    e->chooseServer(other);
    EXPECT_EQ(e->shownServerId(), other);
    EXPECT_EQ(e->workingCopy().sshProfileId, other);
}

TEST_F(DeployEditTest, DnsPickClosedWithoutAChoiceLeavesTheHealthField) {
    addProfile("p1");
    DeployConfigEditScreen *e = edit();
    type(field(e, "deployEditHealth"), "https://kept.example/up");
    _CloudDnsPickerSheet *sheet = e->_pickFromCloudDns();
    ASSERT_TRUE(spinUntil([&] { return !sheet->isLoading(); }, 5000));
    sheet->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(field(e, "deployEditHealth")->text(), "https://kept.example/up");
    EXPECT_FALSE(e->workingCopy().watchEnabled);
    // A pick fills it and leaves the watch as it is.
    e->applyCloudDnsResult("https://shop.example");
    EXPECT_EQ(field(e, "deployEditHealth")->text(), "https://shop.example");
    EXPECT_FALSE(e->workingCopy().watchEnabled);
}

TEST_F(DeployEditTest, Screenshots) {
    if (qEnvironmentVariableIsEmpty("WF_SCREENSHOT")) GTEST_SKIP() << "set WF_SCREENSHOT to save the pictures";
    addProfile("p1", "Production web", "deploy", "203.0.113.10");
    DeployConfig t = DeployConfig::create("p1");
    t.id = "t1";
    t.alias = "Shop API";
    t.preset = DeployStackPreset::laravel;
    t.steps = DeployStackPresetX::defaultSteps(DeployStackPreset::laravel);
    t.preflightCommands = {DeployStep{"Test", "php artisan test", true, false}};
    t.gitRepoFullName = "acme/shop-api";
    t.gitRepoUrl = "git@github.com:acme/shop-api.git";
    t.watchEnabled = true;
    t.healthCheckUrl = "https://shop.example/up";
    await(deploys->add(t));
    shotfolder::eachLook({1280}, [&](int, const QString &suffix) {
        DeployConfigEditScreen *e = edit(t);
        QTest::qWait(300);
        shotfolder::save(*window, "editor-top-" + suffix);
        auto *scroll = e->findChild<QScrollArea *>("deployEditScroll");
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        QTest::qWait(200);
        shotfolder::save(*window, "editor-middle-" + suffix);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTest::qWait(200);
        shotfolder::save(*window, "editor-end-" + suffix);
        e->deleteLater();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

} // namespace deploy_config_edit_screen_test
