#pragma once
// The remote desktop tool: the saved VNC profiles with their details, the port check, connect
// and disconnect, and the viewer on a live session. A window 720 px wide or more shows the list
// (320 px) beside the detail panel; a narrower one shows the list alone and opens a detail page
// per profile. Pages (the detail page, the viewer) go on the tool's own page stack.
//
// The screen answers UnsavedChanges while its profile dialog holds typed changes: closing the
// tab or the window then asks, and saving runs the dialog's save.
#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "domain/models/remote_desktop_profile.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class RdProfileListBody;
class RemoteDesktopProfileDialog;
class RemoteDesktopProvider;
class RouteStack;

class RemoteDesktopScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kWideFrom = 720;
    static constexpr int kListWidth = 320;
    static constexpr int kTileWidth = 190;

    explicit RemoteDesktopScreen(QWidget *parent = nullptr);
    explicit RemoteDesktopScreen(RemoteDesktopProvider &store, QWidget *parent = nullptr);

    // "Just now", "5m ago", "3j ago" or the local date d/m/yyyy.
    static QString _formatDate(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());

    bool isWide() const { return m_wide; }
    const std::optional<QString> &selectedId() const { return m_selectedId; }
    RouteStack *pages() const { return m_stack; }
    RdProfileListBody *list() const { return m_list; }
    RemoteDesktopProfileDialog *dialog() const { return m_dialog; }

    void _showProfileDialog(const std::optional<RemoteDesktopProfile> &existing, bool fromDetailPage = false);
    void _connect(const RemoteDesktopProfile &profile);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void buildHome();
    void rebuild();
    void updateLayoutChoice();
    void openCard(const QString &id);
    void askDelete(const QString &id);
    void openDetailPage(const QString &id);
    std::optional<RemoteDesktopProfile> shownProfile() const;
    QList<RemoteDesktopProfile> profiles() const;

    RemoteDesktopProvider &m_store;
    std::optional<QString> m_selectedId;
    QSet<QString> m_removed; // confirmed deletes the store may not have finished
    bool m_wide = true;
    bool m_started = false;
    bool m_shownDark = false;
    QPointer<QWidget> m_window;

    RouteStack *m_stack = nullptr;
    QWidget *m_home = nullptr;
    QWidget *m_listPanel = nullptr;
    QWidget *m_divider = nullptr;
    QStackedWidget *m_listBodies = nullptr;
    RdProfileListBody *m_list = nullptr;
    QScrollArea *m_detail = nullptr;
    QPointer<RemoteDesktopProfileDialog> m_dialog;
};

namespace RdDetail {
// The info tiles of the wide detail panel, in order: label, value, icon.
struct InfoItem {
    QString label, value, icon;
};
QList<InfoItem> wideItems(const RemoteDesktopProfile &p);
QList<InfoItem> narrowItems(const RemoteDesktopProfile &p);
} // namespace RdDetail
