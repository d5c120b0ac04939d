#pragma once
// The form that creates or edits a deploy target. It works on a deep copy of the target (or a
// new one for the first SSH profile) and writes nothing until Save, which hands the copy to the
// deploy store without waiting and closes the page. Back drops every change, after the
// unsaved-work question when the form was edited; closing the tool or the window asks too.
// The health address can be filled from a Cloud & DNS account and the linked repository and
// branch from a git hosting account, each through its own bottom sheet.
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "domain/models/deploy_config.h"
#include "domain/services/cloud_dns/cloud_api_service.h"
#include "presentation/widgets/unsaved_changes.h"

class DeployProvider;
class GitAccountProvider;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SshProfileProvider;
class ToggleSwitch;
class _CloudDnsPickerSheet;
class _GitRepoPickerSheet;
struct GitRepoPick;

// What the editor talks to; null stores are the application's (tests hand their own).
struct DeployEditDeps {
    DeployProvider *deploys = nullptr;
    SshProfileProvider *ssh = nullptr;
    GitAccountProvider *gitAccounts = nullptr;
    std::optional<CloudApiEndpoints> cloud; // none: the installed addresses
};

class DeployConfigEditScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit DeployConfigEditScreen(std::optional<DeployConfig> target = std::nullopt, DeployEditDeps deps = {},
                                    QWidget *parent = nullptr);

    const DeployConfig &workingCopy() const { return m_c; }
    bool isNew() const { return !m_target.has_value(); }

    void _applyPreset(DeployStackPreset preset);
    void _addStep();
    void _addPreflightCommand();
    _CloudDnsPickerSheet *_pickFromCloudDns();
    _GitRepoPickerSheet *_pickGitRepo();
    void applyCloudDnsResult(const QString &url);
    void applyGitRepoResult(const GitRepoPick &pick);
    void clearLinkedRepo();
    void chooseServer(const QString &profileId);
    // The back control: asks first when the form was edited.
    void back();
    void _save();

    // The id the server field shows as chosen (empty: none).
    QString shownServerId() const;
    QString branchCheckText() const;

    bool hasUnsavedChanges() const override { return m_dirty && !m_left; }
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

private:
    DeployProvider &deploys() const;
    SshProfileProvider &ssh() const;
    void build();
    void rebuildServer();
    void rebuildRepoRow();
    void rebuildChips();
    void rebuildSteps();
    void rebuildPreflight();
    void refreshBranchTexts();
    void writeBack();
    void leave();
    void edited() { m_dirty = true; }
    QWidget *stepEditor(QList<DeployStep> &list, int index, bool showContinueOnError, bool preflight);
    QWidget *toggleRow(const QString &text, bool value, std::function<void(bool)> onChange, const QString &name, QLabel **label = nullptr);

    std::optional<DeployConfig> m_target;
    DeployEditDeps m_deps;
    DeployConfig m_c;
    bool m_dirty = false;
    bool m_left = false;

    QLineEdit *m_alias = nullptr;
    QLineEdit *m_path = nullptr;
    QLineEdit *m_branch = nullptr;
    QLineEdit *m_health = nullptr;
    QLineEdit *m_envPath = nullptr;
    QLineEdit *m_watchInterval = nullptr;
    QComboBox *m_server = nullptr;
    QWidget *m_repoRow = nullptr;
    QLabel *m_repoText = nullptr;
    QWidget *m_intervalBox = nullptr;
    QWidget *m_chipsHost = nullptr;
    QList<QAbstractButton *> m_chips;
    QVBoxLayout *m_steps = nullptr;
    QVBoxLayout *m_preflight = nullptr;
    QLabel *m_branchCheck = nullptr;
    ToggleSwitch *m_watch = nullptr;
};
