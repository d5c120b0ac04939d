#pragma once
// The deploy editor's health-address helper: a bottom sheet (at most 70 % of the window high)
// that walks a saved Cloud & DNS account, one of its domains and a host (the domain or one of
// its A, AAAA and CNAME records) and hands back "https://" + host through picked().
#include <QList>
#include <QString>
#include <optional>

#include "domain/services/cloud_dns/cloud_api_service.h"
#include "presentation/screens/deploy_center/deploy_sheet.h"

class _CloudDnsPickerSheet : public _DeployPickerSheet {
    Q_OBJECT
public:
    enum class _PickStep { providers, domains, records };

    _CloudDnsPickerSheet(QWidget *host, CloudApiEndpoints endpoints = CloudApiEndpoints::installed());

    void _loadProviders();
    void _pickProvider(const CloudProviderModel &account);
    void _pickDomain(const DomainItem &domain);
    void _returnUrl(const QString &host);

    _PickStep step() const { return m_step; }
    QString title() const;
    const QList<CloudProviderModel> &providers() const { return m_providers; }
    const QList<DomainItem> &domains() const { return m_domains; }
    const QList<DnsEntry> &records() const { return m_records; }

Q_SIGNALS:
    void picked(const QString &url);

private:
    bool atFirstStep() const override { return m_step == _PickStep::providers; }
    void stepBack() override;
    void showStep() override;
    void fillBody() override;
    QWidget *row(const QString &icon, const QString &title, const QString &subtitle, bool mono, bool bold,
                 std::function<void()> tap, bool chevron);

    CloudApiService m_api;
    _PickStep m_step = _PickStep::providers;
    QList<CloudProviderModel> m_providers;
    std::optional<CloudProviderModel> m_account;
    QList<DomainItem> m_domains;
    std::optional<DomainItem> m_domain;
    QList<DnsEntry> m_records;
};
