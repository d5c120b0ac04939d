#pragma once
// The Docker file generator, the first tab of the Docker manager: four steps from a project
// template to Docker files written into a project folder (template, configuration, preview,
// save). The options live as long as the tab; the credentials start from the installation
// settings (DockerCredentials). The files are written with DurableFile, so a replaced
// Dockerfile or nginx.conf stays beside the new one as "<file>.bak".
//
// It holds typed work: options changed since the last save are unsaved changes.
#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/theme/app_theme.h"
#include "domain/services/docker/docker_config.h"
#include "domain/services/docker/docker_templates.h"
#include "presentation/widgets/unsaved_changes.h"

class QVBoxLayout;

class DockerGeneratorTab : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // `accent` draws the highlights; `isDark` picks the panel colours.
    // Starts from the defaults with the installation's credentials (fresh random passwords
    // where the settings hold none).
    DockerGeneratorTab(const QColor &accent, bool isDark, QWidget *parent = nullptr);
    DockerGeneratorTab(const QColor &accent, bool isDark, const DockerConfig &start, QWidget *parent = nullptr);

    int step() const { return m_step; }
    const DockerConfig &config() const { return m_config; }
    std::optional<QString> outputFolder() const { return m_outputFolder; }
    std::optional<QString> saveMessage() const { return m_saveMessage; }
    int previewIndex() const { return m_previewIndex; }
    QList<GeneratedFile> listedFiles() const { return DockerFiles::listed(m_config); }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

private:
    // The panel colours `isDark` picks.
    AppTheme::ColorScheme scheme() const;
    void setConfig(const DockerConfig &config, bool redraw);
    void goTo(int step);
    void rebuild();
    QWidget *stepBar();
    QWidget *footer();
    QWidget *templateStep();
    QWidget *configStep();
    QWidget *previewStep();
    QWidget *saveStep();
    QWidget *card(const QString &heading, QVBoxLayout **rows);
    void addTextRow(QVBoxLayout *rows, const char *name, const QString &label, const QString &value,
                    std::function<DockerConfig::Changes(const QString &)> change);
    void addChoiceRow(QVBoxLayout *rows, const char *name, const QString &label, const QStringList &values, const QString &value,
                      std::function<DockerConfig(const QString &)> change);
    void addSwitchRow(QVBoxLayout *rows, const char *name, const QString &label, bool value,
                      std::function<DockerConfig::Changes(bool)> change);
    void chooseFolder();
    // True when every listed file was written.
    bool save();

    QColor m_accent;
    bool m_dark;
    int m_step = 0;
    DockerConfig m_config;
    DockerConfig m_savedConfig; // what counts as no unsaved change
    std::optional<QString> m_outputFolder;
    bool m_saving = false;
    std::optional<QString> m_saveMessage;
    int m_previewIndex = 0;

    QVBoxLayout *m_layout = nullptr;
    QPointer<QWidget> m_body;
};
