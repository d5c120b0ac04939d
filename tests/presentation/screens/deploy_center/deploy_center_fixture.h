#pragma once
// The deploy center's screens over real stores in test mode (deploy, notification, SSH profiles,
// git accounts) behind a key-file keychain, an uptime watcher whose timers never fire, and a
// shown 1280 x 860 window to host sheets and pages.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "core/l10n/app_strings.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/providers/notify_target_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/uptime_watch_provider.h"
#include "support/await.h"
#include "support/test_env.h"

namespace deploycentertest {

// A shown 1280 x 860 window to host sheets and pages.
inline std::unique_ptr<QWidget> showWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1280, 860);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    return window;
}

// The window goes with what its children left to be deleted later, before the stores they use.
inline void closeWindow(std::unique_ptr<QWidget> &window) {
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Timers that never fire: a watched target is checked once, when its watch starts.
class StillTimers : public UptimeTimers {
public:
    std::unique_ptr<UptimeTimer> start(qint64, std::function<void()>) override { return std::make_unique<UptimeTimer>(); }
};

class DeployCenterFixture : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        AppStrings::setLanguage("en");
        deploys = std::make_unique<DeployProvider>();
        testawait::await(deploys->load(), 10000);
        ssh = std::make_unique<SshProfileProvider>();
        testawait::await(ssh->load(), 10000);
        git = std::make_unique<GitAccountProvider>();
        testawait::await(git->load(), 10000);
        notify = std::make_unique<NotifyTargetProvider>();
        testawait::await(notify->load(), 10000);
        window = showWindow();
    }
    void TearDown() override {
        closeWindow(window);
        uptime.reset();
        notify.reset();
        git.reset();
        ssh.reset();
        deploys.reset();
        KeyFilesTest::TearDown();
    }
    UptimeWatchProvider &startUptime() {
        uptime = std::make_unique<UptimeWatchProvider>(*deploys, *notify,
                                                       UptimeWatchOptions{std::make_shared<StillTimers>(), 3000, NotifyEndpoints{"http://127.0.0.1:1", 3000}});
        return *uptime;
    }
    SshProfile addProfile(const QString &id, const QString &alias = "web", const QString &user = "deploy", const QString &host = "10.0.0.9") {
        SshProfile p;
        p.id = id;
        p.alias = alias;
        p.username = user;
        p.host = host;
        p.password = "pw";
        testawait::await(ssh->add(p));
        return p;
    }
    DeployConfig addTarget(const QString &id, const QString &alias, const QString &profileId) {
        DeployConfig c = DeployConfig::create(profileId);
        c.id = id;
        c.alias = alias;
        testawait::await(deploys->add(c));
        return c;
    }
    // Children of the window shown now, by object name.
    template <typename W = QWidget> W *shown(const QString &name) const {
        QCoreApplication::processEvents();
        for (W *w : window->findChildren<W *>(name))
            if (w->isVisible() && !w->property("discarded").toBool()) return w;
        return nullptr;
    }
    template <typename W = QWidget> QList<W *> allShown(QWidget *in, const QString &name) const {
        QCoreApplication::processEvents();
        QList<W *> out;
        for (W *w : in->findChildren<W *>(name))
            if (w->isVisibleTo(in) && !w->property("discarded").toBool()) out << w;
        return out;
    }
    // A picker loaded, and its rebuilt rows laid out, so a tap finds them where they are shown.
    template <typename Sheet> static bool settled(Sheet *s) {
        const bool done = testawait::spinUntil([s] { return !s->isLoading(); }, 8000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return done;
    }
    static QStringList texts(const QList<QLabel *> &labels) {
        QStringList out;
        for (QLabel *l : labels) out << l->text();
        return out;
    }
    static void type(QLineEdit *field, const QString &text) {
        field->setFocus();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }

    std::unique_ptr<DeployProvider> deploys;
    std::unique_ptr<SshProfileProvider> ssh;
    std::unique_ptr<GitAccountProvider> git;
    std::unique_ptr<NotifyTargetProvider> notify;
    std::unique_ptr<UptimeWatchProvider> uptime;
    std::unique_ptr<QWidget> window;
};

} // namespace deploycentertest
