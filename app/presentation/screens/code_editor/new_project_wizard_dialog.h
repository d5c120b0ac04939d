#pragma once
// The new-project wizard: a centred dialog (at most 580 x 680, the part between header and
// footer scrolls) in which the user picks a template, names the project, chooses the parent
// folder and per template a version, a starter kit, a custom command or a starter repository to
// clone, and the database. It creates nothing: Create closes it with a WizardResult.
//
// Preferences: "last_project_parent_path" (the parent folder of the last confirmed project) and
// "custom_bp_" + template id (the user's saved starters, "name|||url|||description"). The
// default folder is looked for under the home folder of NewProject::Places.
#include <QFuture>
#include <QList>
#include <QString>
#include <optional>

#include "presentation/screens/code_editor/new_project_commands.h"
#include "presentation/screens/code_editor/new_project_templates.h"
#include "presentation/widgets/overlay_panel.h"

class ElidedLabel;
class NewProjectDbSection;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ToggleSwitch;

class NewProjectWizardDialog : public OverlayPanel {
    Q_OBJECT
public:
    NewProjectWizardDialog(QWidget *host, NewProject::Places places);

    // Opens the dialog over the window of `host`: the result after Create, none when it is
    // closed in any other way.
    static QFuture<std::optional<NewProject::WizardResult>> ask(QWidget *host, const NewProject::Places &places);

    void selectFramework(const NewProject::Framework &framework);
    void setStarterMode(bool on);
    void chooseStarter(const NewProject::Boilerplate &starter);
    void setOption(const QString &option);
    void setVersion(const QString &version);
    void openAddForm(bool open);
    void saveCustomBoilerplate();
    void deleteCustomBoilerplate(const NewProject::Boilerplate &starter);
    void loadCustomBoilerplates();
    void loadDefaultPath();
    QFuture<void> pickParentFolder();
    // The footer's Create button.
    void create();

    const NewProject::Framework &framework() const { return *m_framework; }
    const QString &option() const { return m_option; }
    const QString &version() const { return m_version; }
    bool starterMode() const { return m_starterMode; }
    const std::optional<NewProject::Boilerplate> &starter() const { return m_starter; }
    const QList<NewProject::Boilerplate> &savedStarters() const { return m_saved; }
    bool addFormOpen() const { return m_addFormOpen; }
    bool picking() const { return m_picking; }
    const std::optional<QString> &folderError() const { return m_folderError; }
    const std::optional<QString> &nameError() const { return m_nameError; }
    QString previewCommand() const;
    QString previewDbLine() const;
    NewProjectDbSection *dbSection() const { return m_db; }
    QLineEdit *nameField() const { return m_name; }
    QLineEdit *folderField() const { return m_folder; }
    QLineEdit *customCommandField() const { return m_custom; }
    QLineEdit *addNameField() const { return m_addName; }
    QLineEdit *addUrlField() const { return m_addUrl; }
    QLineEdit *addDescriptionField() const { return m_addDescription; }
    QPushButton *createButton() const { return m_create; }
    // The length of the add form's cross-fade (200 ms).
    static void setFadeMsForTesting(int ms);

Q_SIGNALS:
    void confirmed(const NewProject::WizardResult &result);

private:
    void build();
    void rebuild();
    void rebuildChoices();
    void rebuildStarters();
    QWidget *starterRow(const NewProject::Boilerplate &b, bool saved, QWidget *parent);
    QWidget *errorLine(const QString &name, QWidget *parent, QLabel **text);
    void fadeIn(QWidget *widget);

    NewProject::Places m_places;
    const NewProject::Framework *m_framework;
    QString m_option;
    QString m_version;
    bool m_starterMode = false;
    std::optional<NewProject::Boilerplate> m_starter;
    QList<NewProject::Boilerplate> m_saved;
    bool m_addFormOpen = false;
    bool m_picking = false;
    std::optional<QString> m_folderError;
    std::optional<QString> m_nameError;

    QLabel *m_headerIcon = nullptr;
    ElidedLabel *m_headerCommand = nullptr;
    QList<QPushButton *> m_cards;
    QLineEdit *m_name = nullptr;
    QWidget *m_nameErrorLine = nullptr;
    QLabel *m_nameErrorText = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_browse = nullptr;
    QWidget *m_browseSpinner = nullptr;
    QWidget *m_folderErrorLine = nullptr;
    QLabel *m_folderErrorText = nullptr;
    QWidget *m_customBox = nullptr;
    QLineEdit *m_custom = nullptr;
    QWidget *m_versionBox = nullptr;
    QWidget *m_versionRow = nullptr;
    QList<QPushButton *> m_versionChips;
    QWidget *m_optionBox = nullptr;
    QWidget *m_optionRow = nullptr;
    QList<QPushButton *> m_optionChips;
    QWidget *m_starterBox = nullptr;
    ToggleSwitch *m_starterSwitch = nullptr;
    QWidget *m_starterHint = nullptr;
    QWidget *m_starterRows = nullptr;
    QVBoxLayout *m_starterRowsLayout = nullptr;
    QWidget *m_addTile = nullptr;
    QWidget *m_addForm = nullptr;
    QLineEdit *m_addName = nullptr;
    QLineEdit *m_addUrl = nullptr;
    QLineEdit *m_addDescription = nullptr;
    QPushButton *m_addSave = nullptr;
    NewProjectDbSection *m_db = nullptr;
    QWidget *m_preview = nullptr;
    ElidedLabel *m_previewCommand = nullptr;
    ElidedLabel *m_previewDb = nullptr;
    QPushButton *m_create = nullptr;
};
