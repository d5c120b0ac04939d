#pragma once
// The cloud sync page: the server address and its test, registration and login with the sync
// passphrase, the logged-in account with "Sync Now" and "Logout", auto sync with its period and
// record types, the store's status, and the example servers to download.
//
// The page holds only _CloudSyncScreenState (four text fields, two visibility flags); all else
// is CloudSyncProvider's state, and the cards are built again on each of its notifications.
// Failures of the store's operations show on the status card only; the page's own outcomes
// (reachable or not, passphrase too short, registered, synced, the download) are floating
// messages, none once the page has gone.
#include <QFuture>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/services/cloud_sync/sync_source.h"
#include "presentation/widgets/unsaved_changes.h"

class CloudSyncProvider;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

struct _CloudSyncScreenState {
    QLineEdit *serverUrl = nullptr;
    QLineEdit *username = nullptr;
    QLineEdit *password = nullptr;
    QLineEdit *passphrase = nullptr;
    bool passwordHidden = true;
    bool passphraseHidden = true;
};

// A typed server address not yet stored is the page's unsaved work; the login fields are not
// (a password or passphrase is never kept by the page).
class CloudSyncScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr const char *kAsset = ":/assets/cloud_sync_server_example.zip";
    static constexpr const char *kSuggestedName = "wrenfold-sync-server.zip";
    static constexpr int kMinPassphrase = 6;
    // The record types of the auto-sync card, in its order, with their labels.
    static const QList<QPair<QString, QString>> &recordTypes();

    // Sources of "Sync Now" and "Login & Sync": buildSyncSources over the current registry
    // unless given.
    using SourcesMaker = std::function<QList<SyncSource>()>;

    explicit CloudSyncScreen(std::function<void()> onBack = {}, QWidget *parent = nullptr);
    CloudSyncScreen(CloudSyncProvider &store, SourcesMaker sources, std::function<void()> onBack = {}, QWidget *parent = nullptr);
    ~CloudSyncScreen() override;

    const _CloudSyncScreenState &state() const { return m_state; }

    // "yyyy-MM-dd HH:mm:ss" in local time, or cloudsync_never for 0.
    static QString lastSyncText(qint64 msSinceEpoch);
    // An http:// address whose host is not this machine: the password and token would cross a
    // network unencrypted.
    static bool isPlainHttpOffMachine(const QString &address);

    // The page's actions; each future ends once its outcome is shown.
    QFuture<void> _testConnection();
    QFuture<void> _loginAndSync();
    QFuture<void> _register();
    QFuture<void> _syncNow();
    QFuture<void> _downloadServerExample();
    void _togglePasswordHidden();
    void _togglePassphraseHidden();
    // The back control: onBack when given, else backRequested() for the host that pushed the
    // page; a typed address not stored yet is asked about first.
    void goBack();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void rebuild();
    void updateHttpWarning();
    void applyHidden();
    void snack(const QString &text, bool error);
    QWidget *serverCard();
    QWidget *accountFormCard();
    QWidget *loggedInCard();
    QWidget *autoSyncCard();
    QWidget *statusCard();
    QWidget *setupCard();

    CloudSyncProvider &m_store;
    SourcesMaker m_sources;
    std::function<void()> m_onBack;
    _CloudSyncScreenState m_state;
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    QVBoxLayout *m_column = nullptr;
    QWidget *m_cards = nullptr;
    QPointer<QWidget> m_httpWarning;
    bool m_shownDark = false;
};
