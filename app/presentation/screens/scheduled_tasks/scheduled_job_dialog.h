#pragma once
// The job editor: a card over the window in which a scheduled job is made or changed. It
// checks the form (job_editor), builds a complete ScheduledJob and hands it to onSave; it
// neither stores nor runs anything. While its fields differ from those it opened with it
// holds unsaved work: closing the window or leaving the screen asks (save runs the checks).
#include <QList>
#include <functional>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/services/task_scheduler/scheduled_job.h"
#include "presentation/screens/scheduled_tasks/job_editor_model.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/unsaved_changes.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class ToggleSwitch;

class ScheduledJobDialog : public CardDialog, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using SaveFn = std::function<void(const ScheduledJob &)>;
    ScheduledJobDialog(QWidget *host, std::optional<ScheduledJob> job, QList<ConnectionProfile> profiles, SaveFn onSave);
    ~ScheduledJobDialog() override;

    job_editor::Form form() const;
    // Runs the checks; on success hands the job over and closes. False when a check failed
    // (its message shows in a red snack and the dialog stays).
    bool _save();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

private:
    void _err(const QString &message);
    void _pickFolder();
    void setType(ScheduledJobType type);
    void refreshSections();
    void refreshFolder();
    QLineEdit *addField(QLayout *into, const QString &label, const QString &hint);

    std::optional<ScheduledJob> m_job;
    QList<ConnectionProfile> m_profiles;
    SaveFn m_onSave;
    job_editor::Form m_opened;

    // The five text controllers; owned here (not by the layout) until the dialog goes.
    QLineEdit *_nameCtrl = nullptr;
    QPlainTextEdit *_payloadCtrl = nullptr;
    QLineEdit *_intervalCtrl = nullptr;
    QLineEdit *_databaseCtrl = nullptr;
    QLineEdit *_retentionCtrl = nullptr;
    ScheduledJobType _type = ScheduledJobType::sqlQuery;
    std::optional<QString> _connectionId;
    std::optional<QString> _outputDir;
    bool _compress = false;

    QButtonGroup *m_segments = nullptr;
    QWidget *m_connectionBox = nullptr;
    QComboBox *m_connection = nullptr;
    QWidget *m_backupBox = nullptr;
    QWidget *m_payloadBox = nullptr;
    QWidget *m_shellNote = nullptr;
    QLabel *m_payloadLabel = nullptr;
    QLabel *m_folder = nullptr;
    ToggleSwitch *m_compressSwitch = nullptr;
};
