#include "presentation/screens/vibe_session/add_vibe_session_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/store_registry.h"
#include "core/utils/async.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/providers/vibe_session_provider.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"
#include "presentation/screens/vibe_session/vibe_pickers.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"

using namespace VibePickers;

namespace {
QLabel *vibeFormSection(const QString &text, QWidget *parent) {
    return Kit::caption(text, AppTheme::colors().primary, 11, QFont::Bold, 1.4, parent);
}

QLineEdit *vibeFormField(const QString &name, const QString &hint, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setFixedHeight(36);
    f->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 0px 10px; background: %2; color: %3; }"
                                    "QLineEdit:focus { border-color: %4; }")
                         .arg(AppTheme::css(c.inputBorderEnabled), AppTheme::css(c.inputFill), AppTheme::css(c.mainText),
                              AppTheme::css(c.inputBorderFocused)));
    return f;
}

// A field with its label above it and its check's message below.
QWidget *vibeFormLabelled(const QString &label, QWidget *field, QLabel **error, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *box = new QWidget(parent);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    v->addWidget(Kit::label(label, c.inputLabel, 12, QFont::Medium, box));
    field->setParent(box);
    v->addWidget(field);
    if (error) {
        *error = Kit::label(QString(), c.error, 11, QFont::Normal, box);
        (*error)->setObjectName(QStringLiteral("vibeFormError"));
        (*error)->hide();
        v->addWidget(*error);
    }
    return box;
}

QWidget *vibeFormSwitchRow(const QString &title, QLabel *subtitle, ToggleSwitch *toggle, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QWidget(parent);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(0, 4, 0, 4);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(Kit::label(title, c.mainText, 13, QFont::Medium, row));
    subtitle->setParent(row);
    texts->addWidget(subtitle);
    h->addLayout(texts, 1);
    toggle->setParent(row);
    h->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

void vibeFormSetError(QLabel *label, const QString &text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}
} // namespace

AddVibeSessionScreen::AddVibeSessionScreen(VibeProfileRef existing, QWidget *parent) : QWidget(parent), m_existing(std::move(existing)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("addVibeSessionScreen"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *bar = new QWidget(this);
    auto *bh = new QHBoxLayout(bar);
    bh->setContentsMargins(10, 10, 16, 6);
    QPushButton *back = Kit::iconButton(QStringLiteral("arrow_back"), c.mainText, tr_("addvibe_cancel"), 20, bar);
    back->setObjectName(QStringLiteral("vibeFormBack"));
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    bh->addWidget(back);
    bh->addWidget(Kit::label(title(), c.mainText, 17, QFont::Bold, bar));
    bh->addStretch(1);
    v->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(buildForm());
    v->addWidget(scroll, 1);

    Values init;
    if (m_existing) {
        const VibeSessionProfile &p = *m_existing;
        QStringList ports;
        for (int port : p.forwardPorts) ports << QString::number(port);
        init = {p.alias,
                p.projectPath,
                p.customCommand,
                ports.join(QStringLiteral(", ")),
                p.previewPort ? QString::number(*p.previewPort) : QString(),
                p.customPreviewUrl.value_or(QString()),
                p.sshProfileId,
                p.aiProvider,
                p.autoOpenPreview,
                p.useEmbeddedPreview};
    } else {
        init.ports = QStringLiteral("3000");
    }
    m_initial = init;
    apply(init);
    connect(&stores<SshProfileProvider>(), &Store::changed, this, [this] { rebuildSsh(); });
}

AddVibeSessionScreen::~AddVibeSessionScreen() = default;

QString AddVibeSessionScreen::title() const {
    return isEdit() ? QStringLiteral("Edit Vibe Session") : QStringLiteral("New Vibe Session");
}

QWidget *AddVibeSessionScreen::buildForm() {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("vibeFormPage"));
    auto *outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 8, 20, 24);
    auto *column = new QWidget(page);
    column->setMaximumWidth(720);
    outer->addStretch(1);
    outer->addWidget(column, 20);
    outer->addStretch(1);
    auto *v = new QVBoxLayout(column);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);

    v->addWidget(vibeFormSection(tr_("addvibe_section_identity"), column));
    m_alias = vibeFormField(QStringLiteral("vibeAlias"), tr_("addvibe_alias_hint"), column);
    v->addWidget(vibeFormLabelled(QStringLiteral("Alias"), m_alias, &m_aliasError, column));

    v->addSpacing(4);
    v->addWidget(vibeFormSection(QStringLiteral("SSH CONNECTION"), column));
    auto *sshHost = new QWidget(column);
    m_sshBox = new QVBoxLayout(sshHost);
    m_sshBox->setContentsMargins(0, 0, 0, 0);
    v->addWidget(sshHost);

    auto *pathRow = new QWidget;
    auto *ph = new QHBoxLayout(pathRow);
    ph->setContentsMargins(0, 0, 0, 0);
    ph->setSpacing(6);
    m_path = vibeFormField(QStringLiteral("vibePath"), tr_("addvibe_project_path_hint"), pathRow);
    ph->addWidget(m_path, 1);
    m_folder = Kit::iconButton(QStringLiteral("folder_open"), c.primary, QString(), 20, pathRow);
    m_folder->setObjectName(QStringLiteral("vibeBrowseFolder"));
    m_folder->setFixedSize(34, 34);
    connect(m_folder, &QPushButton::clicked, this, [this] { browseRemotePath(); });
    ph->addWidget(m_folder);
    v->addWidget(vibeFormLabelled(QStringLiteral("Project Path"), pathRow, &m_pathError, column));

    v->addSpacing(4);
    v->addWidget(vibeFormSection(QStringLiteral("AI CLI"), column));
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (VibeAiProvider p : VibeAi::all()) {
        auto *chip = new QPushButton(VibeAi::label(p), column);
        chip->setObjectName(QStringLiteral("vibeProviderChip"));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("provider", VibeAi::id(p));
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 5px 14px; color: %2; background: transparent; }"
                                           "QPushButton:checked { background: %3; border-color: %4; color: %4; font-weight: 600; }")
                                .arg(AppTheme::css(c.outlineVariant), AppTheme::css(c.mainText),
                                     AppTheme::css(AppTheme::withOpacity(c.primary, 0.14)), AppTheme::css(c.primary)));
        connect(chip, &QPushButton::clicked, this, [this, p] { selectProvider(p); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    m_customCmd = vibeFormField(QStringLiteral("vibeCustomCommand"), tr_("addvibe_custom_command_hint"), column);
    m_customBox = vibeFormLabelled(QStringLiteral("Custom Command"), m_customCmd, &m_cmdError, column);
    v->addWidget(m_customBox);
    m_willRunBox = new QWidget(column);
    m_willRunBox->setObjectName(QStringLiteral("vibeWillRun"));
    m_willRunBox->setAttribute(Qt::WA_StyledBackground);
    m_willRunBox->setStyleSheet(QStringLiteral("#vibeWillRun { background: %1; border-radius: 8px; }").arg(AppTheme::css(c.surfaceContainerHigh)));
    auto *wh = new QHBoxLayout(m_willRunBox);
    wh->setContentsMargins(12, 8, 12, 8);
    wh->setSpacing(8);
    wh->addWidget(Kit::iconLabel(QStringLiteral("terminal"), c.secondaryText, 16, m_willRunBox));
    wh->addWidget(Kit::label(tr_("addvibe_will_run"), c.secondaryText, 12, QFont::Normal, m_willRunBox));
    m_willRunCmd = new QLabel(m_willRunBox);
    m_willRunCmd->setObjectName(QStringLiteral("vibeWillRunCommand"));
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPixelSize(12);
    mono.setBold(true);
    m_willRunCmd->setFont(mono);
    Kit::setTextColor(m_willRunCmd, c.mainText);
    wh->addWidget(m_willRunCmd, 1);
    v->addWidget(m_willRunBox);

    v->addSpacing(4);
    v->addWidget(vibeFormSection(QStringLiteral("PORT FORWARDING & PREVIEW"), column));
    m_ports = vibeFormField(QStringLiteral("vibePorts"), tr_("addvibe_forward_ports_hint"), column);
    m_ports->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\s]*")), m_ports));
    m_ports->setInputMethodHints(Qt::ImhPreferNumbers);
    v->addWidget(vibeFormLabelled(QStringLiteral("Forward Ports"), m_ports, nullptr, column));
    m_previewPort = vibeFormField(QStringLiteral("vibePreviewPort"), tr_("addvibe_preview_port_hint"), column);
    m_previewPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_previewPort));
    m_previewPort->setInputMethodHints(Qt::ImhDigitsOnly);
    v->addWidget(vibeFormLabelled(tr_("addvibe_preview_port_label"), m_previewPort, nullptr, column));
    m_previewUrl = vibeFormField(QStringLiteral("vibePreviewUrl"), tr_("addvibe_preview_url_hint"), column);
    m_previewUrl->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    v->addWidget(vibeFormLabelled(tr_("addvibe_preview_url_label"), m_previewUrl, nullptr, column));
    v->addWidget(Kit::paragraph(tr_("addvibe_preview_url_help"), c.secondaryText, 11, QFont::Normal, column));

    m_autoSwitch = new ToggleSwitch(true);
    m_autoSwitch->setObjectName(QStringLiteral("vibeAutoOpen"));
    connect(m_autoSwitch, &QAbstractButton::clicked, this, [this](bool on) { setAutoOpen(on); });
    v->addWidget(vibeFormSwitchRow(QStringLiteral("Auto-open preview"),
                                   Kit::label(tr_("addvibe_auto_open_subtitle"), c.secondaryText, 12), m_autoSwitch, column));
    m_embedSwitch = new ToggleSwitch(false);
    m_embedSwitch->setObjectName(QStringLiteral("vibeEmbedded"));
    connect(m_embedSwitch, &QAbstractButton::clicked, this, [this](bool on) { setEmbedded(on); });
    m_embedSubtitle = Kit::label(QString(), c.secondaryText, 12);
    v->addWidget(vibeFormSwitchRow(tr_("addvibe_embed_preview_title"), m_embedSubtitle, m_embedSwitch, column));

    v->addSpacing(8);
    m_save = Kit::filledButton(c.primary, QStringLiteral("save"),
                               isEdit() ? tr_("addvibe_save_changes") : tr_("addvibe_create_session"), column);
    m_save->setObjectName(QStringLiteral("vibeSave"));
    m_save->setMinimumHeight(42);
    auto *sh = new QHBoxLayout(m_save);
    sh->setContentsMargins(14, 0, 0, 0);
    m_spinner = new BusySpinner(16, c.onPrimary, m_save);
    m_spinner->hide();
    sh->addWidget(m_spinner, 0, Qt::AlignLeft | Qt::AlignVCenter);
    sh->addStretch(1);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    v->addWidget(m_save);
    v->addStretch(1);
    return page;
}

void AddVibeSessionScreen::rebuildSsh() {
    const auto &c = AppTheme::colors();
    const QList<SshProfile> hosts = stores<SshProfileProvider>().profiles();
    if (!hosts.isEmpty() && m_sshField) {
        m_sshField->setHosts(hosts, m_sshId);
    } else {
        Kit::clearLayout(m_sshBox, Kit::ClearMode::Detach);
        m_sshField = nullptr;
        if (hosts.isEmpty()) {
            auto *box = Kit::paragraph(tr_("addvibe_no_ssh_profile"), c.error, 13);
            box->setObjectName(QStringLiteral("vibeNoSshProfile"));
            box->setStyleSheet(box->styleSheet() + QStringLiteral("background: %1; border: 1px solid %2; border-radius: 8px; padding: 10px;")
                                                       .arg(AppTheme::css(AppTheme::withOpacity(c.error, 0.10)),
                                                            AppTheme::css(AppTheme::withOpacity(c.error, 0.35))));
            m_sshBox->addWidget(box);
        } else {
            m_sshField = new SshProfilePickerField(hosts, m_sshId, [this](const QString &id) { selectSsh(id); });
            m_sshBox->addWidget(m_sshField);
        }
    }
    m_folder->setEnabled(m_sshId.has_value());
    m_folder->setToolTip(m_sshId ? QStringLiteral("Browse remote folders") : tr_("addvibe_select_ssh_first"));
}

void AddVibeSessionScreen::rebuildTool() {
    for (QPushButton *chip : m_chips) chip->setChecked(chip->property("provider").toString() == VibeAi::id(m_provider));
    const bool custom = m_provider == VibeAiProvider::custom;
    m_customBox->setVisible(custom);
    m_willRunBox->setVisible(!custom);
    m_willRunCmd->setText(VibeAi::command(m_provider));
    if (!custom) vibeFormSetError(m_cmdError, QString());
}

void AddVibeSessionScreen::selectSsh(const QString &id) {
    m_sshId = id;
    rebuildSsh();
}

void AddVibeSessionScreen::selectProvider(VibeAiProvider provider) {
    m_provider = provider;
    rebuildTool();
}

void AddVibeSessionScreen::setAutoOpen(bool on) {
    m_autoOpen = on;
    m_autoSwitch->setChecked(on);
}

void AddVibeSessionScreen::setEmbedded(bool on) {
    m_embedded = on;
    m_embedSwitch->setChecked(on);
    m_embedSubtitle->setText(on ? tr_("addvibe_embed_preview_on") : tr_("addvibe_embed_preview_off"));
}

AddVibeSessionScreen::Values AddVibeSessionScreen::values() const {
    return {m_alias->text(),       m_path->text(), m_customCmd->text(), m_ports->text(), m_previewPort->text(),
            m_previewUrl->text(),  m_sshId,        m_provider,          m_autoOpen,      m_embedded};
}

void AddVibeSessionScreen::apply(const Values &v) {
    m_alias->setText(v.alias);
    m_path->setText(v.path);
    m_customCmd->setText(v.customCmd);
    m_ports->setText(v.ports);
    m_previewPort->setText(v.previewPort);
    m_previewUrl->setText(v.previewUrl);
    m_sshId = v.sshId;
    m_provider = v.provider;
    rebuildSsh();
    rebuildTool();
    setAutoOpen(v.autoOpen);
    setEmbedded(v.embedded);
}

QStringList AddVibeSessionScreen::shownErrors() const {
    QStringList out;
    for (QLabel *l : {m_aliasError, m_pathError, m_cmdError})
        if (!l->isHidden()) out << l->text();
    return out;
}

bool AddVibeSessionScreen::validate() {
    vibeFormSetError(m_aliasError, m_alias->text().trimmed().isEmpty() ? tr_("addvibe_alias_required") : QString());
    vibeFormSetError(m_pathError, m_path->text().trimmed().isEmpty() ? tr_("addvibe_project_path_required") : QString());
    vibeFormSetError(m_cmdError, m_provider == VibeAiProvider::custom && m_customCmd->text().trimmed().isEmpty()
                                     ? tr_("addvibe_command_required")
                                     : QString());
    return shownErrors().isEmpty();
}

RemoteFolderPickerDialog *AddVibeSessionScreen::browseRemotePath() {
    if (!m_sshId) return nullptr;
    std::optional<SshProfile> host;
    for (const SshProfile &h : stores<SshProfileProvider>().profiles())
        if (h.id == *m_sshId) {
            host = h;
            break;
        }
    if (!host) return nullptr;
    const QString start = m_path->text().trimmed().isEmpty() ? QStringLiteral(".") : m_path->text().trimmed();
    auto *dialog = new RemoteFolderPickerDialog(window() ? window() : this, *host, start, m_folderAdjust);
    QPointer<AddVibeSessionScreen> self(this);
    connect(dialog, &RemoteFolderPickerDialog::picked, this, [self](const QString &path) {
        if (self && !path.isEmpty()) self->m_path->setText(path);
    });
    dialog->open();
    return dialog;
}

void AddVibeSessionScreen::refreshSave() {
    m_save->setEnabled(!m_saving);
    m_spinner->setVisible(m_saving);
    const auto &c = AppTheme::colors();
    Kit::setButtonIcon(m_save, m_saving ? QString() : QStringLiteral("save"), c.onPrimary);
    if (m_saving) m_save->setIcon(QIcon());
}

void AddVibeSessionScreen::showSnack(const QString &text) {
    if (!isVisible()) return;
    FloatingMessage::show(this, text, 3000);
}

QFuture<bool> AddVibeSessionScreen::save() {
    if (m_saving) return async::ready(false);
    if (!validate()) return async::ready(false);
    if (!m_sshId) {
        showSnack(tr_("addvibe_select_ssh_first"));
        return async::ready(false);
    }
    m_saving = true;
    refreshSave();
    const Values now = values();
    QList<int> ports = VibeForm::parsePorts(now.ports);
    if (ports.isEmpty()) ports = {3000};
    auto &store = stores<VibeSessionProvider>();
    // A create whose write failed is in the store's list already: the next try updates it.
    const bool added = m_created && store.find(m_created->id);
    if (!m_existing && !added) m_created = std::make_shared<VibeSessionProfile>(VibeSessionProfile::create(*m_sshId));
    VibeProfileRef target = m_existing ? m_existing : m_created;
    VibeSessionProfile next = *target;
    next.alias = now.alias.trimmed();
    next.sshProfileId = *m_sshId;
    next.projectPath = now.path.trimmed();
    next.aiProvider = m_provider;
    next.customCommand = now.customCmd.trimmed();
    next.forwardPorts = ports;
    next.previewPort = VibeForm::parsePreviewPort(now.previewPort);
    next.customPreviewUrl = VibeForm::previewAddress(now.previewUrl);
    next.autoOpenPreview = m_autoOpen;
    next.useEmbeddedPreview = m_embedded;
    *target = next;
    const QFuture<void> written = (m_existing || added) ? store.update(target) : store.add(target);
    auto answer = async::startedPromise<bool>();
    QPointer<AddVibeSessionScreen> self(this);
    async::ended(written).then(this, [self, written, answer, now] {
        QString failure;
        try {
            QFuture<void>(written).waitForFinished();
        } catch (const AppException &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        if (!self) return async::settleOnce(answer, failure.isEmpty());
        self->m_saving = false;
        self->refreshSave();
        if (!failure.isEmpty()) {
            self->showSnack(failure);
            return async::settleOnce(answer, false);
        }
        self->m_initial = now;
        async::settleOnce(answer, true);
        Q_EMIT self->finished(true);
        Q_EMIT self->backRequested();
    });
    return answer->future();
}

void AddVibeSessionScreen::goBack() {
    QPointer<AddVibeSessionScreen> self(this);
    Unsaved::leaveAsking(this, [self] {
        if (self) Q_EMIT self->backRequested();
    });
}

bool AddVibeSessionScreen::hasUnsavedChanges() const { return !(values() == m_initial); }

QString AddVibeSessionScreen::unsavedSummary() const {
    const QString alias = m_alias->text().trimmed();
    return title() + (alias.isEmpty() ? QString() : QStringLiteral(": ") + alias);
}

QFuture<bool> AddVibeSessionScreen::saveUnsavedChanges() { return save(); }

void AddVibeSessionScreen::discardUnsavedChanges() { apply(m_initial); }
