#pragma once
// The messenger hub: the web clients of Telegram, WhatsApp and Discord, one browsing view
// each in one shared profile (logins survive a restart), with a chip per service, unread
// counts and desktop notifications. After every finished load a page script replaces the
// page's Notification constructor; each notification comes back over the view's bridge
// ("AppNotifier") and is counted and shown. Only the main frame of the service's own origin
// is heard. Counts live only as long as the screen.
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class BrowsingView;
class BusySpinner;
class QLabel;
class QPushButton;
class QStackedWidget;
class QHBoxLayout;

namespace messenger_hub {

inline const QString kHubUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36");
inline const QString kBridgeName = QStringLiteral("AppNotifier");

struct MessengerPlatform {
    QString id;
    QString name;
    QColor color;
    QString icon; // Material icon name
    QString emoji;
    QString url;
};

// The page script run after every finished load (sets __appNotifPatched once per page).
QString notificationShim();

class HubProgressLine;
class HubOverlay;

using HubNotify = std::function<void(const QString &id, const QString &title, const QString &body, std::function<void()> clicked)>;
// The three addresses are settings; tests point them at loopback.
struct HubOptions {
    QString telegramUrl = QStringLiteral("https://web.telegram.org/k/");
    QString whatsappUrl = QStringLiteral("https://web.whatsapp.com/");
    QString discordUrl = QStringLiteral("https://discord.com/app");
    QString storageRoot; // the profile's folder; empty: the application-support folder
    bool withBack = false;
    HubNotify notify; // empty: DesktopNotifier on the session bus
};

} // namespace messenger_hub

class MessengerHubScreen : public QWidget {
    Q_OBJECT
public:
    using Notify = messenger_hub::HubNotify;
    using Options = messenger_hub::HubOptions;
    explicit MessengerHubScreen(Options options = {}, QWidget *parent = nullptr);

    const QList<messenger_hub::MessengerPlatform> &platforms() const { return m_platforms; }
    int activeIndex() const { return m_activeIndex; }
    int unread(const QString &id) const { return m_unread.value(id); }
    bool loading(const QString &id) const { return m_loading.value(id); }
    double progress(const QString &id) const { return m_progress.value(id); }
    BrowsingView *controller(const QString &id) const { return m_controllers.value(id); }
    int totalUnread() const;

    void initController(int index);
    void handleWebNotif(int index, const QString &text);
    static std::optional<QString> jsonGet(const QString &json, const QString &key);
    void switchTab(int index);
    void reload();
    void goBack();
    void goForward();

Q_SIGNALS:
    void backRequested();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildAppBar(QWidget *bar);
    void onBridge(int index, const QString &text, const QUrl &pageUrl);
    void refresh();

    Options m_options;
    QList<messenger_hub::MessengerPlatform> m_platforms;
    int m_activeIndex = 0;
    QHash<QString, int> m_unread;
    QHash<QString, BrowsingView *> m_controllers;
    QHash<QString, bool> m_loading;
    QHash<QString, double> m_progress;
    bool m_firstShown = false;

    QWidget *m_bar = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QPushButton *m_bell = nullptr;
    QPushButton *m_reloadButton = nullptr;
    BusySpinner *m_reloadSpinner = nullptr;
    messenger_hub::HubProgressLine *m_line = nullptr;
    QStackedWidget *m_panes = nullptr;
    QList<QStackedWidget *> m_paneStacks;
    messenger_hub::HubOverlay *m_overlay = nullptr;
};
