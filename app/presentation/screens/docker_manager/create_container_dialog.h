#pragma once
// The create-container dialog: image, optional name, port mappings, environment and volume
// rows, four options and a one-line preview; "Create & Run" runs `docker run` through the
// program (never the Engine API) and shows the outcome inside the dialog. It is opened from
// the monitor's toolbar (no image) and from an image card (that image filled in).
//
// It holds typed work: a form changed from its starting values is an unsaved change. A run
// that ends after the dialog closed is dropped: no result and no callback.
#include <QColor>
#include <QPointer>
#include <functional>
#include <optional>

#include "domain/services/docker/docker_run_form.h"
#include "presentation/widgets/card_dialog.h"
#include "presentation/widgets/unsaved_changes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ToggleSwitch;
class BusySpinner;

class _CreateContainerDialog : public CardDialog, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    // `onCreated` runs once after a successful creation.
    _CreateContainerDialog(QWidget *host, const QColor &accent, const std::optional<QString> &image,
                          std::function<void()> onCreated);

    DockerRunForm form() const { return m_form; }
    bool isCreating() const { return m_creating; }
    std::optional<QString> errorText() const { return m_error; }
    std::optional<QString> successText() const { return m_success; }
    void create(); // what the create button does

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

private:
    void buildForm();
    void rebuildRows();
    void refresh(); // preview, switches, result boxes, footer
    QWidget *rowLine(QList<QPair<QString, QString>> *rows, int index, const char *prefix, const QString &keyHint,
                     const QString &valueHint);
    QWidget *optionRow(ToggleSwitch *sw, const QString &label, const QString &description);

    QColor m_accent;
    std::optional<QString> m_image;
    std::function<void()> m_onCreated;
    DockerRunForm m_form;
    DockerRunForm m_start;
    bool m_creating = false;
    std::optional<QString> m_error;
    std::optional<QString> m_success;

    QLineEdit *m_imageEdit = nullptr;
    QLabel *m_required = nullptr;
    QWidget *m_envBox = nullptr;
    QWidget *m_volumeBox = nullptr;
    ToggleSwitch *m_detached = nullptr;
    ToggleSwitch *m_autoRemove = nullptr;
    ToggleSwitch *m_alwaysRestart = nullptr;
    QComboBox *m_network = nullptr;
    QLabel *m_errorBox = nullptr;
    QLabel *m_successBox = nullptr;
    QLabel *m_preview = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_createButton = nullptr;
    QPushButton *m_close = nullptr;
    BusySpinner *m_spinner = nullptr;
};
