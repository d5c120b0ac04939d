#pragma once
// Several saved hosts' shells at once, one tab each, in one full-window screen. The hub owns
// its clients and shells (they are not in the session registry): all connect at once through
// DatabaseService::getSshClient (15 s for connect and handshake), and closing a tab or the
// screen closes them. A profile opens once; opening it again selects its tab. A failed tab
// keeps its terminal buffer for Retry, and a Retry first closes the client of the attempt
// before. An attempt that ends after its tab or the screen went away closes its client at once.
#include <QFuture>
#include <QList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_exception.h"

class QLabel;
class QStackedWidget;
class QTabBar;
class SshClient;
class SshShell;
class TerminalEmulator;

class MultiTerminalHubScreen : public QWidget {
    Q_OBJECT
public:
    using Connect = std::function<QFuture<std::shared_ptr<SshClient>>(const ConnectionProfile &)>;

    struct Tab {
        explicit Tab(ConnectionProfile p) : profile(std::move(p)) {}
        ConnectionProfile profile;
        TerminalEmulator *terminal = nullptr; // kept across retries
        std::shared_ptr<SshClient> client;
        std::shared_ptr<SshShell> shell;
        bool connecting = true;
        QString error;
        std::optional<SshHostKeyChange> hostKeyChange; // the last attempt's changed host key refusal
        quint64 attempt = 0;
        QWidget *view = nullptr;
        QString label() const;
    };

    // connect: DatabaseService::getSshClient unless given (tests shorten its limits).
    explicit MultiTerminalHubScreen(QList<ConnectionProfile> profiles, Connect connect = {}, QWidget *parent = nullptr);
    ~MultiTerminalHubScreen() override;

    const QList<std::shared_ptr<Tab>> &tabs() const { return m_tabs; }
    int currentIndex() const;
    void addProfile(const ConnectionProfile &profile);
    void retry(int index);
    void closeTab(int index);
    // The profiles the add sheet offers: the given ones without an open tab.
    QList<ConnectionProfile> candidates() const;
    void showAddProfileSheet();

Q_SIGNALS:
    void backRequested(); // the screen goes away (back, last tab closed)
    void tabsChanged();

private:
    void connectTab(const std::shared_ptr<Tab> &tab);
    void rebuild();
    QWidget *buildView(const std::shared_ptr<Tab> &tab);
    void refreshView(const std::shared_ptr<Tab> &tab);
    static void closeConnection(Tab &tab);

    QList<ConnectionProfile> m_profiles;
    Connect m_connect;
    QList<std::shared_ptr<Tab>> m_tabs;
    QTabBar *m_tabBar = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_count = nullptr;
    QLabel *m_empty = nullptr;
    bool m_syncing = false;
    bool m_gone = false;
};
