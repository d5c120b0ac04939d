#pragma once
// The deploy editor's health-address helper: a bottom sheet (at most 70 % of the window high)
// that walks a saved Cloud & DNS account, one of its domains and a host (the domain or one of
// its A, AAAA and CNAME records) and hands back "https://" + host through picked().
//
// A listing still running when the user steps back or closes the sheet is not cancelled: each
// load carries the generation of the step it was started for, and a result whose generation
// has passed is dropped; a closed sheet takes nothing.
#include <QList>
#include <QString>
#include <optional>

#include "domain/services/cloud_dns/cloud_api_service.h"
#include "presentation/screens/deploy_center/picker_step.h"
#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QVBoxLayout;
class QPushButton;
class QScrollArea;

class _CloudDnsPickerSheet : public OverlayPanel {
    Q_OBJECT
public:
    enum class _PickStep { providers, domains, records };

    _CloudDnsPickerSheet(QWidget *host, CloudApiEndpoints endpoints = CloudApiEndpoints::installed());

    void _loadProviders();
    void _pickProvider(const CloudProviderModel &account);
    void _pickDomain(const DomainItem &domain);
    void _returnUrl(const QString &host);
    void _back();

    _PickStep step() const { return m_step; }
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    QString title() const;
    const QList<CloudProviderModel> &providers() const { return m_providers; }
    const QList<DomainItem> &domains() const { return m_domains; }
    const QList<DnsEntry> &records() const { return m_records; }

Q_SIGNALS:
    void picked(const QString &url);

private:
    void rebuild();
    void rebuildBody();
    QWidget *row(const QString &icon, const QString &title, const QString &subtitle, bool mono, bool bold,
                 std::function<void()> tap, bool chevron);

    CloudApiService m_api;
    _PickStep m_step = _PickStep::providers;
    bool m_loading = true;
    QString m_error;
    QList<CloudProviderModel> m_providers;
    std::optional<CloudProviderModel> m_account;
    QList<DomainItem> m_domains;
    std::optional<DomainItem> m_domain;
    QList<DnsEntry> m_records;
    DeployPicker::StepGuard stepGuard();
    int m_generation = 0;
    bool m_done = false;

    QPushButton *m_backButton = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_errorLine = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_body = nullptr;
};
