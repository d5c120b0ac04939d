#pragma once
// A window with the application's stores, for tests of the connection screens (and of the SSH
// host list, which lists connections too), with the pointer and screenshot helpers of the lists.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/security/secure_store.h"
#include "platform/keychain.h"
#include "platform/preferences.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/overlay_panel.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

class ConnScreenTest : public testenv::PreferencesTest {
protected:
    // Not part of an earlier build of the screen that waits for its deletion.
    static bool live(const QWidget *w, const QWidget *top) {
        for (; w && w != top; w = w->parentWidget())
            if (w->property("discarded").toBool()) return false;
        return true;
    }
    template <typename W>
    static W *liveChild(QWidget *top, const QString &name, const char *property = nullptr, const QVariant &value = {}) {
        for (auto *w : top->findChildren<W *>(name))
            if (live(w, top) && (!property || w->property(property) == value)) return w;
        return nullptr;
    }
    void SetUp() override {
        PreferencesTest::SetUp();
        Keychain::setInstance(std::make_unique<FileKeychain>(m_keys.path()));
        SecureStore::resetForTesting();
        // The first-run tutorials would cover the screens.
        for (const char *t : {"tutorial_dbList_done_v1", "tutorial_addConnection_done_v1"})
            Preferences::instance().setBool(QString::fromLatin1(t), true);
        registry = buildStoreRegistry();
        store = &registry->get<ConnectionProvider>();
        ASSERT_TRUE(async::waitFor(store->load(), 5000));
        ASSERT_TRUE(async::waitFor(registry->get<SshProfileProvider>().load(), 5000));
        window = std::make_unique<QWidget>();
        layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        window->resize(1000, 800);
    }
    void TearDown() override {
        FilePicker::setAnswerForTesting({});
        window.reset();
        if (store) async::waitFor(store->whenSaved(), 5000);
        registry.reset();
        SecureStore::resetForTesting();
        // Later tests find the default keychain, not this test's folder.
        Keychain::setInstance(nullptr);
    }
    void showWith(QWidget *screen) {
        layout->addWidget(screen);
        window->show();
        QTest::qWait(20);
    }
    template <typename T> void await(QFuture<T> f) { ASSERT_TRUE(async::waitFor(f, 5000)); }

    ConnectionProfile add(const QString &id, const QString &alias, const QString &engine = QStringLiteral("MySQL"),
                          std::optional<QString> groupId = std::nullopt) {
        ConnectionProfile p(id, alias, engine, id + QStringLiteral(".lan"), 3306, QStringLiteral("root"), QString());
        p.groupId = std::move(groupId);
        async::waitFor(store->addProfile(p), 5000);
        return stored(id).value_or(p);
    }
    SshGroup group(const QString &name, std::optional<QString> parent = std::nullopt) {
        SshGroup g = SshGroup::create(name, std::nullopt, std::move(parent));
        async::waitFor(store->addGroup(g), 5000);
        return g;
    }
    std::optional<ConnectionProfile> stored(const QString &id) const {
        for (const auto &p : store->profiles())
            if (p.id == id) return p;
        return std::nullopt;
    }
    QStringList storedIds() const {
        QStringList out;
        for (const auto &p : store->profiles()) out << p.id;
        return out;
    }
    // Answers the confirmation now on screen.
    void answerConfirm(bool yes) {
        OverlayPanel *panel = activeConfirm();
        ASSERT_TRUE(panel);
        auto *button = panel->findChild<QWidget *>(yes ? QStringLiteral("confirmOk") : QStringLiteral("confirmCancel"));
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::qWait(10);
    }
    static void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // A card (its id in the mime type) dragged over pos and held there; then the drag leaves.
    static void holdDragOver(QWidget *body, const char *mime, const QString &id, const QPoint &pos,
                             const std::function<void()> &whileHeld) {
        QMimeData data;
        data.setData(QString::fromLatin1(mime), id.toUtf8());
        QDragEnterEvent enter(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body, &enter);
        QDragMoveEvent over(pos, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(body, &over);
        whileHeld();
        QDragLeaveEvent leave;
        QApplication::sendEvent(body, &leave);
    }
    // A quick drag to the left from start, held 90 px along; then it slides back.
    static void holdSwipe(QWidget *body, const QPoint &start, const std::function<void()> &whileHeld) {
        sendMouse(body, QEvent::MouseButtonPress, start, Qt::LeftButton);
        sendMouse(body, QEvent::MouseMove, start - QPoint(20, 0), Qt::LeftButton);
        sendMouse(body, QEvent::MouseMove, start - QPoint(90, 0), Qt::LeftButton);
        whileHeld();
        sendMouse(body, QEvent::MouseMove, start, Qt::LeftButton);
        sendMouse(body, QEvent::MouseButtonRelease, start, Qt::NoButton);
        sendMouse(body, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton);
    }
    // Builds and shows a screen with make in both themes at the widths the lists are shown at,
    // and runs the scene on it; shoot(name) saves the window as
    // WF_SCREENSHOT_DIR/prefix-name-theme-width.png.
    template <typename Screen>
    void inEveryLook(const QString &prefix, int settleMs, const std::function<Screen *()> &make,
                     const std::function<void(Screen *, const std::function<void(const QString &)> &shoot)> &scene) {
        const QString dir = qEnvironmentVariable("WF_SCREENSHOT_DIR");
        QDir().mkpath(dir);
        QApplication::setCursorFlashTime(0);
        for (bool dark : {false, true}) {
            for (int width : {1280, 860}) {
                AppTheme::apply(dark);
                window->resize(width, 1500);
                Screen *sc = make();
                scene(sc, [&](const QString &name) {
                    QTest::qWait(settleMs);
                    const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
                    EXPECT_TRUE(window->grab().save(QStringLiteral("%1/%2-%3-%4-%5.png").arg(dir, prefix, name, theme).arg(width)));
                });
                delete sc;
            }
        }
        AppTheme::apply(false);
    }
    QString confirmText() const {
        OverlayPanel *panel = activeConfirm();
        if (!panel) return {};
        auto *text = panel->findChild<QLabel *>(QStringLiteral("confirmText"));
        return text ? text->text() : QString();
    }

    QTemporaryDir m_keys;
    std::unique_ptr<StoreRegistry> registry;
    ConnectionProvider *store = nullptr;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *layout = nullptr;
};
