#pragma once
// The reading screen of one mail account. It owns one EmailService, connects it, shows the
// account's folders (a fixed 240 px sidebar from 720 px wide, else a drawer behind the menu
// button with a floating compose button) and the newest messages of the current folder, newest
// first. The message view and the compose screen it opens borrow its service; only the inbox
// disconnects it, when it goes. A folder chosen or a refresh started while a load runs
// supersedes that load: its result is dropped, so the list shows the folder marked current.
// A connection that breaks shows the error view with its reason; Retry connects again.
#include <QPointer>
#include <QWidget>
#include <exception>
#include <optional>

#include "domain/models/email_account.h"
#include "domain/services/mail/email_service.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class RouteStack;

class EmailInboxScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 720;
    static constexpr int kSidebarWidth = 240;

    explicit EmailInboxScreen(EmailAccount account, QWidget *parent = nullptr);
    ~EmailInboxScreen() override;

    EmailService &service() { return *m_service; }
    bool loading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    const QList<MailMessage> &messages() const { return m_messages; }
    std::optional<MailMailbox> current() const { return m_current; }
    const QList<MailMailbox> &mailboxes() const { return m_mailboxes; }
    bool isWide() const { return m_wide; }

    QFuture<void> _connect();
    QFuture<void> _refresh();
    QFuture<void> _switchMailbox(const MailMailbox &mailbox);
    QFuture<void> _openMessage(const MailMessage &message);
    void _openCompose();

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void redraw();
    void fillSidebar(QVBoxLayout *into, bool inDrawer);
    void updateLayoutChoice();
    void setDrawerOpen(bool open);
    // A load's result is applied only while it is the newest load.
    int startLoad();
    QString failureText(std::exception_ptr error) const;
    bool isCurrentLoad(int load) const { return load == m_load; }
    RouteStack *stack() const;

    EmailAccount m_account;
    EmailService *m_service;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<MailMessage> m_messages;
    std::optional<MailMailbox> m_current;
    QList<MailMailbox> m_mailboxes;
    int m_load = 0;
    bool m_wide = true;
    bool m_dark = false;
    QWidget *m_content = nullptr;
    QWidget *m_sidebarList = nullptr, *m_drawerList = nullptr;

    QLabel *m_subtitle = nullptr;
    QPushButton *m_refreshButton = nullptr, *m_menu = nullptr, *m_fab = nullptr;
    QWidget *m_sidebar = nullptr, *m_sideLine = nullptr, *m_drawer = nullptr, *m_drawerPanel = nullptr;
    QStackedWidget *m_area = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_rows = nullptr;
};
