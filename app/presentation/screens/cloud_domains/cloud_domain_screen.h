#pragma once
// The cloud domains tool: the saved DNS accounts (sidebar), the domains of the chosen account
// and the DNS records of the chosen domain, searched, added, edited and deleted through
// CloudApiService. At 700 px and wider the three panels stand side by side (240 | 300 | rest);
// narrower, one panel at a time with back arrows.
//
// Every load carries a generation number: an answer for an account or domain that is no longer
// the chosen one is dropped, so one domain's records are never shown or edited as another's.
// The search texts stay while lists reload. A record dialog's result that arrives after the
// dialog closed still reloads and shows its success; its failure is shown nowhere.
//
// While a record dialog or the credential form holds typed text, the screen answers
// UnsavedChanges: saving presses the dialog's confirm button, discarding closes it.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/services/cloud_dns/cloud_account_store.h"
#include "domain/services/cloud_dns/cloud_api_service.h"
#include "presentation/widgets/unsaved_changes.h"

class CardDialog;
class CloudAccountTile;
class QLineEdit;
class QVBoxLayout;
class QHBoxLayout;

class CloudDomainScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    static constexpr int kWideFrom = 700;
    // `api` is the tests' seam; the installed addresses otherwise.
    explicit CloudDomainScreen(std::function<void()> onBack = {}, std::optional<CloudApiService> api = std::nullopt,
                               QWidget *parent = nullptr);

    // The state the panels show.
    const QList<CloudProviderModel> &providers() const { return m_providers; }
    const std::optional<CloudProviderModel> &selectedProvider() const { return m_selectedProvider; }
    const std::optional<DomainItem> &selectedDomain() const { return m_selectedDomain; }
    const QList<DomainItem> &domains() const { return m_domains; }
    const QList<DnsEntry> &dnsEntries() const { return m_dnsEntries; }
    bool isLoading() const { return m_loading; }
    bool isLoadingDomains() const { return m_loadingDomains; }
    bool isLoadingDns() const { return m_loadingDns; }
    const std::optional<QString> &domainError() const { return m_domainError; }
    const std::optional<QString> &dnsError() const { return m_dnsError; }
    bool isWide() const { return m_wide; }
    // The records the query keeps, in list order.
    QList<DnsEntry> shownDnsEntries() const;

    // What the panels' controls do.
    void chooseProvider(const CloudProviderModel &account);
    void chooseDomain(const DomainItem &domain);
    void _loadDomains();
    void _loadDns();
    void _showAddRecordDialog();
    void _showEditRecordDialog(const DnsEntry &entry);
    void _confirmDeleteRecord(const DnsEntry &entry);
    void _showAddProvider();
    void _showApiKeyForm(const QString &type);
    void _deleteProvider(const CloudProviderModel &account);
    // Started and not awaited by its callers; writes land in the order started.
    QFuture<void> _save();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _load();
    void rebuild();
    void rebuildPanels();
    QWidget *_buildSidebar();
    QWidget *buildDomainPanel();
    QWidget *buildDnsPanel();
    void fillDomainBody();
    void fillDnsBody();
    QWidget *recordRow(const DnsEntry &entry);
    QWidget *errorView(const QString &text, std::function<void()> retry);
    QWidget *hint(const QString &icon, const QString &text);
    QWidget *spinnerView();
    void showMessage(const QString &text, const QColor &color);
    // The open dialog that holds typed work, and its confirm button.
    struct PendingDialog {
        QPointer<CardDialog> dialog;
        QString summary;
        std::function<bool()> typed;
        std::function<QFuture<bool>()> confirm;
    };
    void trackDialog(CardDialog *dialog, QString summary, std::function<bool()> typed, std::function<QFuture<bool>()> confirm);

    std::function<void()> m_onBack;
    CloudApiService m_api;
    CloudStoredAccounts m_stored;
    QList<CloudProviderModel> m_providers;
    std::optional<CloudProviderModel> m_selectedProvider;
    std::optional<DomainItem> m_selectedDomain;
    QList<DomainItem> m_domains;
    QList<DnsEntry> m_dnsEntries;
    bool m_loading = true;
    bool m_loadingDomains = false;
    bool m_loadingDns = false;
    std::optional<QString> m_domainError;
    std::optional<QString> m_dnsError;
    QString m_domainQuery;
    QString m_dnsQuery;
    quint64 m_domainGeneration = 0;
    quint64 m_dnsGeneration = 0;

    bool m_wide = true;
    bool m_shownDark = false;
    QHBoxLayout *m_root;
    QWidget *m_sidebarSlot = nullptr;
    QWidget *m_domainSlot = nullptr;
    QWidget *m_dnsSlot = nullptr;
    QVBoxLayout *m_domainBody = nullptr;
    QVBoxLayout *m_dnsBody = nullptr;
    QList<QPointer<CloudAccountTile>> m_tiles;
    PendingDialog m_pending;
};
