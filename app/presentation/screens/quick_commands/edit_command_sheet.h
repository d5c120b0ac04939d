#pragma once
// The sheet that adds a quick command or edits one: name, command (three lines, monospaced), a
// working directory that a server's folder browser can fill, description and group; for a new
// command the built-in templates as a quick start. The preview line shows exactly what the
// command will send. While its fields differ from what it opened with it holds typed work,
// which the quick commands screen answers for (closing the tab or the window asks).
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "domain/models/connection_profile.h"
#include "domain/models/quick_command.h"
#include "presentation/widgets/overlay_panel.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class _EditCommandSheet : public OverlayPanel {
    Q_OBJECT
public:
    _EditCommandSheet(QWidget *host, std::optional<QuickCommand> command);

    QList<ConnectionProfile> _getSshProfiles() const;
    // Validates and saves; true once saved (the sheet then closes), false when the name or the
    // command is blank.
    QFuture<bool> _save();
    // Fills the working directory from the folder browser; finishes when it answered.
    QFuture<void> _browseDirectory();
    void applyTemplate(const QuickCommand &t);
    void chooseServer(const QString &id);

    bool isNew() const { return !m_command.has_value(); }
    bool hasTypedChanges() const { return fields() != m_opened; }
    QString summary() const;
    QString previewText() const; // empty while hidden
    const std::optional<ConnectionProfile> &chosenServer() const { return m_server; }

    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *commandField() const { return m_cmd; }
    QLineEdit *descriptionField() const { return m_desc; }
    QLineEdit *groupField() const { return m_group; }
    QLineEdit *folderField() const { return m_wd; }
    QComboBox *serverBox() const { return m_serverBox; }
    QPushButton *browseButton() const { return m_browse; }
    QWidget *templateRow() const { return m_templates; }

private:
    QStringList fields() const;
    QLineEdit *lineField(const QString &label, const QString &hint, const char *name);
    void refresh();

    std::optional<QuickCommand> m_command;
    std::optional<ConnectionProfile> m_server;
    QStringList m_opened;
    bool m_saving = false;

    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_cmd = nullptr;
    QLineEdit *m_desc = nullptr;
    QLineEdit *m_group = nullptr;
    QLineEdit *m_wd = nullptr;
    QComboBox *m_serverBox = nullptr;
    QPushButton *m_browse = nullptr;
    QLabel *m_preview = nullptr;
    QWidget *m_templates = nullptr;
};
