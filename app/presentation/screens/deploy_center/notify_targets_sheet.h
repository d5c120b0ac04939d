#pragma once
// The deploy center's notification targets: a bottom sheet (at most 75 % of the window high)
// listing the targets with an on/off switch and a delete button each, and the dialog that adds
// or edits one target and can send it a test message. The sheet holds no state of its own: it
// shows the store's targets and rebuilds on every notification.
#include <QPointer>
#include <optional>

#include "domain/models/notify_target.h"
#include "domain/services/deploy/notify_service.h"
#include "presentation/screens/deploy_center/deploy_sheet.h"

class NotifyTargetProvider;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ToggleSwitch;

class _NotifyTargetsSheet : public _DeploySheet {
    Q_OBJECT
public:
    // store null: the application's; endpoints: where tests are sent.
    explicit _NotifyTargetsSheet(QWidget *host, NotifyTargetProvider *store = nullptr,
                                 NotifyEndpoints endpoints = NotifyEndpoints::installed());

    // Opens the edit dialog over the sheet, for a new target when none is given.
    class _NotifyTargetDialog *_showEdit(std::optional<NotifyTarget> target);

private:
    void rebuild();
    QWidget *row(const NotifyTarget &target);

    NotifyTargetProvider &m_store;
    NotifyEndpoints m_endpoints;
    QVBoxLayout *m_list = nullptr;
};

class _NotifyTargetDialog : public _DeployDialog {
    Q_OBJECT
public:
    _NotifyTargetDialog(QWidget *host, NotifyTargetProvider &store, std::optional<NotifyTarget> existing, NotifyEndpoints endpoints);

    bool isNew() const { return !m_existing.has_value(); }
    NotifyPlatform platform() const { return m_platform; }
    void choosePlatform(NotifyPlatform platform);
    // The form as a target; a new one gets a fresh id each time.
    NotifyTarget targetFromForm() const;
    void save();
    void test();
    QString statusText() const;

private:
    void showPlatformFields();

    NotifyTargetProvider &m_store;
    std::optional<NotifyTarget> m_existing;
    NotifyEndpoints m_endpoints;
    NotifyPlatform m_platform = NotifyPlatform::telegram;
    QButtonGroup *m_segments = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_token = nullptr;
    QLineEdit *m_chat = nullptr;
    QLineEdit *m_webhook = nullptr;
    QLabel *m_webhookHint = nullptr;
    QWidget *m_telegramFields = nullptr;
    QWidget *m_webhookFields = nullptr;
    ToggleSwitch *m_onSuccess = nullptr;
    ToggleSwitch *m_onFailure = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_test = nullptr;
};
