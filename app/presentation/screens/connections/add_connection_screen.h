#pragma once
// The one form for creating or editing a saved connection of any kind: engine selector, setup
// card (alias, group, environment), the engine's database card, the REST API section, the file
// server card and the SSH section; Test and Save at the bottom. It emits closed() after a save
// and from its back arrow (which asks first when the form holds typed work); whoever pushed it
// removes it then.
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/ssh/ssh_exception.h"
#include "presentation/screens/connections/add_connection_form.h"
#include "presentation/widgets/unsaved_changes.h"

class ConnectionProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class AddConnectionScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit AddConnectionScreen(std::optional<ConnectionProfile> edited = std::nullopt, QWidget *parent = nullptr);
    ~AddConnectionScreen() override;

    bool isEditMode() const { return m_edited.has_value(); }
    const ConnectionFormState &state() const { return m_state; }
    bool isTesting() const { return m_testing; }
    // The profile Test and Save would use now.
    ConnectionProfile buildProfile() const;

    // What the controls do.
    void selectEngine(const QString &engine);
    void setUseSsh(bool on);
    void setUseSshKey(bool on);
    void setEnvironment(const std::optional<QString> &environment);
    void setGroupId(const std::optional<QString> &groupId);
    void setRestAuthType(const QString &type);
    void pickSqliteFile();
    void pickSqliteFolder();
    void pickKeyFile();
    void pickSshProfile();
    void showCreateGroupInline();
    void handleTest();
    void handleSave();
    // The back arrow: leaves, asking first when typed work is pending.
    void leave();
    // Finds an input of the form by its label ("HOST / IP", "SSH HOST", ...), null when not shown.
    QWidget *fieldByLabel(const QString &label) const;
    QComboBox *groupPicker() const { return m_groupPicker; }

    // The connection test the Test button runs (DatabaseService::testConnection unless set): no
    // text when the connection works, else the message to show.
    using Tester = std::function<QFuture<std::optional<QString>>(const ConnectionProfile &)>;
    static void setTester(Tester tester);

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    // The form's own save: a refused port or a failed write answers false and keeps the form.
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void closed();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    void restyle();
    void rebuildEngineSelector();
    void rebuildSetupCard();
    void rebuildGroupPicker();
    void rebuildEnvSelector();
    void rebuildSections();
    void rebuildBottomBar();
    QWidget *buildDatabaseCard();
    QWidget *buildFileServerCard();
    QWidget *buildRestSection();
    QWidget *buildSshSection();
    void pickSqlite(bool folder);
    void showSnack(const QString &text, bool error);
    void showTestError(const QString &message, const std::optional<SshHostKeyChange> &hostKeyChange = std::nullopt);
    // Checks the form and starts its write; none when the checks refuse it.
    std::optional<QFuture<void>> write();

    std::optional<ConnectionProfile> m_edited;
    ConnectionFormState m_state;
    ConnectionFormState m_opened; // what the form opened with, or last saved
    bool m_testing = false;
    bool m_restyling = false;
    bool m_dark = false;
    ConnectionProvider &m_store;

    QLabel *m_title = nullptr;
    QWidget *m_topBar = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_engineBox = nullptr;
    QWidget *m_setupCard = nullptr;
    QLineEdit *m_alias = nullptr;
    QComboBox *m_groupPicker = nullptr;
    QWidget *m_envRow = nullptr;
    QWidget *m_sections = nullptr;
    QVBoxLayout *m_sectionsLayout = nullptr;
    QWidget *m_bottomBar = nullptr;
    QPushButton *m_testButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QLabel *m_setupLabel = nullptr;
};
