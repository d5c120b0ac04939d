#include "presentation/screens/docker_manager/create_container_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/docker/docker_engine.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace {
QString createText(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }

bool sameCreateRows(const QList<QPair<QString, QString>> &a, const QList<QPair<QString, QString>> &b) { return a == b; }

QLineEdit *formField(const QString &hint, const char *name, bool mono) {
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::fromLatin1(name));
    edit->setPlaceholderText(hint);
    if (mono) edit->setFont(AppTheme::monospaceFont(10));
    return edit;
}

QLabel *resultBox(const QColor &color, const char *name) {
    auto *box = new QLabel;
    box->setObjectName(QString::fromLatin1(name));
    box->setWordWrap(true);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px; padding: 10px; }")
                           .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.10)),
                                AppTheme::css(AppTheme::withOpacity(color, 0.40))));
    box->hide();
    return box;
}
} // namespace

_CreateContainerDialog::_CreateContainerDialog(QWidget *host, const QColor &accent, const std::optional<QString> &image,
                                             std::function<void()> onCreated)
    : CardDialog(host, 560, QStringLiteral("createContainerDialog")), m_accent(accent), m_image(image),
      m_onCreated(std::move(onCreated)) {
    setDismissible(false);
    setEnterConfirms(false);
    setHeightFraction(0.92);
    m_form.image = image.value_or(QString());
    m_start = m_form;
    const auto &c = AppTheme::colors();
    QHBoxLayout *title = setTitle(QStringLiteral("add_box"), image ? createText("dk_create_container_from_image") : createText("dk_create_new_container"), accent);
    if (image) {
        auto *ref = Kit::label(*image, c.onSurfaceVariant, AppTheme::monospaceFont(9));
        ref->setObjectName(QStringLiteral("dkCreateImageRef"));
        title->addWidget(ref);
    }
    auto *closeIcon = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, createText("dk_close"));
    closeIcon->setObjectName(QStringLiteral("dkCreateCloseIcon"));
    connect(closeIcon, &QPushButton::clicked, this, &QWidget::close);
    title->addWidget(closeIcon);
    buildForm();

    m_preview = Kit::label(QString(), c.onSurfaceVariant, AppTheme::monospaceFont(8));
    m_preview->setObjectName(QStringLiteral("dkCreatePreview"));
    m_preview->setMinimumWidth(60);
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    actions()->addWidget(m_preview, 1);
    m_cancel = Kit::textButton(createText("dk_cancel"));
    m_cancel->setObjectName(QStringLiteral("dkCreateCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    m_spinner = new BusySpinner(14, Qt::white);
    m_spinner->hide();
    m_createButton = Kit::filledButton(accent, QStringLiteral("play_arrow"), createText("dk_create_and_run"));
    m_createButton->setObjectName(QStringLiteral("dkCreateRun"));
    connect(m_createButton, &QPushButton::clicked, this, &_CreateContainerDialog::create);
    m_close = Kit::filledButton(accent, QString(), createText("dk_close"));
    m_close->setObjectName(QStringLiteral("dkCreateClose"));
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    actions()->addWidget(m_cancel);
    actions()->addWidget(m_spinner);
    actions()->addWidget(m_createButton);
    actions()->addWidget(m_close);
    refresh();
}

void _CreateContainerDialog::buildForm() {
    const auto &c = AppTheme::colors();
    QVBoxLayout *box = content();
    box->setSpacing(6);
    auto section = [&](const QString &text) {
        auto *l = Kit::label(text, m_accent, 12, QFont::Bold);
        box->addSpacing(6);
        box->addWidget(l);
    };
    section(createText("dk_image"));
    m_imageEdit = formField(QStringLiteral("nginx:alpine, mysql:8.0, ..."), "dkCreateImage", true);
    m_imageEdit->setText(m_form.image);
    connect(m_imageEdit, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.image = t;
        if (!t.trimmed().isEmpty()) m_required->hide();
        refresh();
    });
    box->addWidget(m_imageEdit);
    m_required = Kit::label(createText("dk_required"), c.error, 11);
    m_required->setObjectName(QStringLiteral("dkCreateRequired"));
    m_required->hide();
    box->addWidget(m_required);

    section(createText("dk_container_name_optional"));
    auto *name = formField(QStringLiteral("my-nginx"), "dkCreateName", false);
    connect(name, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.name = t;
        refresh();
    });
    box->addWidget(name);

    section(createText("dk_port_mapping"));
    auto *ports = formField(QStringLiteral("8080:80, 443:443"), "dkCreatePorts", true);
    ports->setText(m_form.ports);
    connect(ports, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_form.ports = t;
        refresh();
    });
    box->addWidget(ports);

    // A section of key-value rows and its add button, which appends an empty row.
    auto rowsSection = [&](const char *title, QWidget **holder, QList<QPair<QString, QString>> *rows, const char *add,
                           const char *name) {
        section(createText(title));
        *holder = new QWidget;
        box->addWidget(*holder);
        auto *button = Kit::textButton(createText(add));
        button->setObjectName(QString::fromLatin1(name));
        button->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(m_accent)));
        connect(button, &QPushButton::clicked, this, [this, rows] {
            rows->append(QPair<QString, QString>());
            rebuildRows();
        });
        box->addWidget(button, 0, Qt::AlignLeft);
    };
    rowsSection("dk_env_vars", &m_envBox, &m_form.env, "dk_add_env", "dkCreateAddEnv");
    rowsSection("dk_volume_mounts", &m_volumeBox, &m_form.volumes, "dk_add_volume", "dkCreateAddVolume");

    section(createText("dk_options"));
    m_detached = new ToggleSwitch(m_form.detached);
    m_detached->setObjectName(QStringLiteral("dkCreateDetached"));
    m_autoRemove = new ToggleSwitch(m_form.autoRemove);
    m_autoRemove->setObjectName(QStringLiteral("dkCreateAutoRemove"));
    m_alwaysRestart = new ToggleSwitch(m_form.alwaysRestart);
    m_alwaysRestart->setObjectName(QStringLiteral("dkCreateAlwaysRestart"));
    for (ToggleSwitch *sw : {m_detached, m_autoRemove, m_alwaysRestart}) sw->setAccent(m_accent);
    connect(m_detached, &ToggleSwitch::clicked, this, [this](bool on) {
        m_form.detached = on;
        refresh();
    });
    connect(m_autoRemove, &ToggleSwitch::clicked, this, [this](bool on) {
        m_form.autoRemove = on;
        if (on) m_form.alwaysRestart = false;
        refresh();
    });
    connect(m_alwaysRestart, &ToggleSwitch::clicked, this, [this](bool on) {
        m_form.alwaysRestart = on;
        refresh();
    });
    box->addWidget(optionRow(m_detached, createText("dk_detached_mode") + QStringLiteral(" (-d)"), createText("dk_detached_mode_desc")));
    box->addWidget(optionRow(m_autoRemove, createText("dk_auto_remove") + QStringLiteral(" (--rm)"), createText("dk_auto_remove_desc")));
    box->addWidget(optionRow(m_alwaysRestart, createText("dk_always_restart") + QStringLiteral(" (--restart=always)"),
                             createText("dk_always_restart_desc")));
    auto *networkRow = new QHBoxLayout;
    networkRow->addWidget(Kit::label(createText("dk_network_mode"), c.onSurface, 13));
    networkRow->addStretch(1);
    m_network = new QComboBox;
    m_network->setObjectName(QStringLiteral("dkCreateNetwork"));
    m_network->addItems({QStringLiteral("bridge"), QStringLiteral("host"), QStringLiteral("none")});
    connect(m_network, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        m_form.network = t;
        refresh();
    });
    networkRow->addWidget(m_network);
    box->addLayout(networkRow);

    m_errorBox = resultBox(c.error, "dkCreateError");
    m_errorBox->setFont(AppTheme::monospaceFont(9));
    m_successBox = resultBox(QColor(0x10B981), "dkCreateSuccess");
    box->addWidget(m_errorBox);
    box->addWidget(m_successBox);
    rebuildRows();
}

QWidget *_CreateContainerDialog::optionRow(ToggleSwitch *sw, const QString &label, const QString &description) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget;
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(Kit::label(label, c.onSurface, 13, QFont::DemiBold));
    texts->addWidget(Kit::label(description, c.onSurfaceVariant, 11));
    h->addLayout(texts, 1);
    h->addWidget(sw);
    return row;
}

QWidget *_CreateContainerDialog::rowLine(QList<QPair<QString, QString>> *rows, int index, const char *prefix, const QString &keyHint,
                                        const QString &valueHint) {
    auto *line = new QWidget;
    auto *h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    auto *key = formField(keyHint, prefix, true);
    key->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Key"));
    key->setText((*rows)[index].first);
    auto *value = formField(valueHint, prefix, true);
    value->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Value"));
    value->setText((*rows)[index].second);
    connect(key, &QLineEdit::textChanged, this, [this, rows, index](const QString &t) {
        (*rows)[index].first = t;
        refresh();
    });
    connect(value, &QLineEdit::textChanged, this, [this, rows, index](const QString &t) {
        (*rows)[index].second = t;
        refresh();
    });
    h->addWidget(key, 1);
    h->addWidget(Kit::label(QStringLiteral(":"), AppTheme::colors().onSurfaceVariant, 13));
    h->addWidget(value, 1);
    if (rows->size() > 1) {
        auto *remove = Kit::iconButton(QStringLiteral("remove_circle"), QColor(0xEF4444), QString());
        remove->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Remove"));
        connect(remove, &QPushButton::clicked, this, [this, rows, index] {
            if (rows->size() > 1) rows->removeAt(index);
            QMetaObject::invokeMethod(this, [this] { rebuildRows(); }, Qt::QueuedConnection);
        });
        h->addWidget(remove);
    }
    return line;
}

void _CreateContainerDialog::rebuildRows() {
    for (auto [box, rows, prefix, keyHint, valueHint] :
         {std::tuple{m_envBox, &m_form.env, "dkCreateEnv", QStringLiteral("KEY"), QStringLiteral("VALUE")},
          std::tuple{m_volumeBox, &m_form.volumes, "dkCreateVolume", QStringLiteral("/host/path"), QStringLiteral("/container/path")}}) {
        delete box->layout();
        qDeleteAll(box->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly));
        auto *v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        for (int i = 0; i < rows->size(); ++i) v->addWidget(rowLine(rows, i, prefix, keyHint, valueHint));
    }
    refresh();
}

void _CreateContainerDialog::refresh() {
    if (!m_preview) return; // still building
    m_preview->setText(m_form.preview());
    m_preview->setToolTip(m_form.preview());
    m_alwaysRestart->setChecked(m_form.alwaysRestart && !m_form.autoRemove);
    m_alwaysRestart->setEnabled(!m_form.autoRemove);
    m_autoRemove->setChecked(m_form.autoRemove);
    m_detached->setChecked(m_form.detached);
    m_errorBox->setVisible(m_error.has_value());
    m_errorBox->setText(m_error.value_or(QString()));
    m_successBox->setVisible(m_success.has_value());
    m_successBox->setText(m_success.value_or(QString()));
    const bool done = m_success.has_value();
    m_cancel->setVisible(!done);
    m_createButton->setVisible(!done);
    m_close->setVisible(done);
    m_cancel->setEnabled(!m_creating);
    m_createButton->setEnabled(!m_creating);
    m_createButton->setText(Kit::buttonText(m_creating ? createText("dk_creating") : createText("dk_create_and_run")));
    m_spinner->setVisible(m_creating);
}

void _CreateContainerDialog::create() {
    if (m_creating) return;
    if (m_form.image.trimmed().isEmpty()) {
        m_required->show();
        return;
    }
    m_creating = true;
    m_error.reset();
    m_success.reset();
    refresh();
    // A foreground run lasts as long as its container: no limit of ours. The dialog is the
    // continuation's context, so a result after it closed is dropped.
    const QFuture<DockerRunResult> run = DockerBin::run(m_form.arguments(), 0);
    async::ended(run).then(this, [this, run](QFuture<void>) {
        m_creating = false;
        try {
            const DockerRunResult r = QFuture<DockerRunResult>(run).result();
            if (r.exitCode != 0) {
                m_error = DockerRunForm::errorText(r.stdOut, r.stdErr);
            } else {
                m_success = DockerRunForm::successText(r.stdOut);
                m_start = m_form;
            }
        } catch (const AppException &e) {
            m_error = e.message();
        } catch (const std::exception &e) {
            m_error = QString::fromUtf8(e.what());
        }
        refresh();
        if (m_success && m_onCreated) std::exchange(m_onCreated, nullptr)();
    });
}

bool _CreateContainerDialog::hasUnsavedChanges() const {
    const auto &a = m_form, &b = m_start;
    return !m_success && (a.image != b.image || a.name != b.name || a.ports != b.ports || !sameCreateRows(a.env, b.env) ||
                          !sameCreateRows(a.volumes, b.volumes));
}

QString _CreateContainerDialog::unsavedSummary() const {
    return createText("dk_create_new_container") + QStringLiteral(": ") + m_form.preview();
}

// A form that was never run has nothing to write: it stays pending.
QFuture<bool> _CreateContainerDialog::saveUnsavedChanges() { return async::ready(false); }

void _CreateContainerDialog::discardUnsavedChanges() { m_start = m_form; }
