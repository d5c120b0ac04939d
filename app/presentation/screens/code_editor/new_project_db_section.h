#pragma once
// The database part of the new-project wizard: the engine chips, whether a server of the engine
// answers on this machine (with the command that starts or installs it), the connection fields,
// filling them from a saved connection, a test that connects and creates the database, the
// switches for the steps after creation, and the ProjectDbConfig the wizard returns. The work is
// ProjectDbService's; this widget keeps the choice and shows the answers.
//
// Shown only for the templates ProjectDbService::supportsDb accepts; for the others it hides and
// its engine is none. Answers that arrive after the choice they were asked for changed (another
// engine, a saved connection, a newer probe) are dropped, so a status never describes a choice
// that is no longer shown.
#include <QFuture>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/project_db_config.h"

class BusySpinner;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class ToggleSwitch;

namespace NewProject {
struct Framework;
}

class NewProjectDbSection : public QWidget {
    Q_OBJECT
public:
    explicit NewProjectDbSection(QWidget *parent = nullptr);

    // Another template was chosen (also the same one again).
    void setFramework(const NewProject::Framework &framework);
    // The project name field changed: the database name follows until it is edited.
    void projectNameChanged(const QString &projectName);

    void selectDbEngine(ProjectDbEngine engine);
    QFuture<void> probeLocalDb();
    QFuture<void> pickSavedConnection();
    QFuture<void> checkAndPrepareDb();
    ProjectDbConfig dbConfig() const;
    QString suggestedDbName() const;

    ProjectDbEngine engine() const { return m_engine; }
    const std::optional<LocalDbStatus> &localStatus() const { return m_localStatus; }
    bool probing() const { return m_probing; }
    const std::optional<DbProvisionResult> &prepareResult() const { return m_prepareResult; }
    bool preparing() const { return m_preparing; }
    bool dbNameEdited() const { return m_dbNameEdited; }
    bool passwordHidden() const { return m_passwordHidden; }
    QLineEdit *hostField() const { return m_host; }
    QLineEdit *portField() const { return m_port; }
    QLineEdit *userField() const { return m_user; }
    QLineEdit *passwordField() const { return m_password; }
    QLineEdit *nameField() const { return m_name; }

Q_SIGNALS:
    // Anything the wizard's preview shows changed.
    void changed();

private:
    void rebuild();
    // A compact labelled field; `suffix` is a control at its end.
    QWidget *dbField(QLineEdit *field, const QString &label, QWidget *suffix = nullptr, QLabel **labelOut = nullptr);
    QWidget *dbSwitch(const QString &label, ToggleSwitch **out);
    void fillFromProfileFields(const QString &host, int port, const QString &user, const QString &password);

    const NewProject::Framework *m_framework = nullptr;
    QString m_projectName;
    ProjectDbEngine m_engine = ProjectDbEngine::none;
    bool m_passwordHidden = true;
    bool m_dbNameEdited = false;
    bool m_runMigrations = true;
    bool m_installDriver = true;
    std::optional<LocalDbStatus> m_localStatus;
    bool m_probing = false;
    std::optional<DbProvisionResult> m_prepareResult;
    bool m_preparing = false;
    // The newest probe and the newest choice a prepare answer may still describe.
    quint64 m_probeRequest = 0;
    quint64 m_choice = 0;

    QList<QPushButton *> m_chips;
    QWidget *m_status = nullptr;
    BusySpinner *m_statusSpinner = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QLabel *m_statusHint = nullptr;
    QPushButton *m_recheck = nullptr;
    QWidget *m_serverFields = nullptr;
    QLineEdit *m_host = nullptr;
    QLineEdit *m_port = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_eye = nullptr;
    QWidget *m_nameBox = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLineEdit *m_name = nullptr;
    QWidget *m_testRow = nullptr;
    QPushButton *m_test = nullptr;
    BusySpinner *m_testSpinner = nullptr;
    QPushButton *m_useSaved = nullptr;
    QWidget *m_result = nullptr;
    QLabel *m_resultIcon = nullptr;
    QLabel *m_resultText = nullptr;
    QWidget *m_migrationsRow = nullptr;
    ToggleSwitch *m_migrations = nullptr;
    QWidget *m_driverRow = nullptr;
    ToggleSwitch *m_driver = nullptr;
};
