#include "presentation/screens/deploy_center/deploy_config_edit_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "presentation/providers/deploy_provider.h"
#include "presentation/providers/ssh_profile_provider.h"
#include "presentation/screens/deploy_center/cloud_dns_picker_sheet.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/screens/deploy_center/deploy_form_parts.h"
#include "presentation/screens/deploy_center/git_repo_picker_sheet.h"
#include "presentation/widgets/filter_chip.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/flow_layout.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

QLabel *deployEditSection(const QString &icon, const QString &text, QHBoxLayout *row) {
    const auto &c = AppTheme::colors();
    if (!icon.isEmpty()) row->addWidget(Kit::iconLabel(icon, c.primary, 18));
    QLabel *l = Kit::label(text, c.onSurface, Kit::pt(11.5), QFont::Bold);
    row->addWidget(l);
    row->addStretch(1);
    return l;
}

QVBoxLayout *deployEditFieldBox(QVBoxLayout *into, const QString &label, QLineEdit *field) {
    auto *box = new QVBoxLayout;
    box->setSpacing(4);
    box->addWidget(DeployForm::caption(label));
    box->addWidget(field);
    into->addLayout(box);
    return box;
}

} // namespace

DeployConfigEditScreen::DeployConfigEditScreen(std::optional<DeployConfig> target, DeployEditDeps deps, QWidget *parent)
    : QWidget(parent), m_target(std::move(target)), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("deployConfigEdit"));
    if (m_target) {
        // A deep copy through the JSON form: the stored target stays as it is until Save.
        m_c = DeployConfig::fromJson(m_target->toJson());
    } else {
        const QList<SshProfile> profiles = ssh().profiles();
        m_c = DeployConfig::create(profiles.isEmpty() ? QString() : profiles.first().id);
    }
    build();
    connect(&ssh(), &Store::changed, this, &DeployConfigEditScreen::rebuildServer);
}

DeployProvider &DeployConfigEditScreen::deploys() const { return m_deps.deploys ? *m_deps.deploys : stores<DeployProvider>(); }
SshProfileProvider &DeployConfigEditScreen::ssh() const { return m_deps.ssh ? *m_deps.ssh : stores<SshProfileProvider>(); }

void DeployConfigEditScreen::build() {
    const auto &c = AppTheme::colors();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("deployEditBar"));
    QHBoxLayout *row = table_tools::appBar(bar, 52, QStringLiteral("deployEditBack"), [this] { back(); });
    QLabel *title = Kit::label(tr_(isNew() ? "dc_new_target" : "dc_edit_target"), c.onSurface, Kit::pt(13), QFont::DemiBold);
    title->setObjectName(QStringLiteral("deployEditTitle"));
    row->addWidget(title);
    row->addStretch(1);
    QPushButton *save = Kit::textButton(tr_("dc_save"));
    save->setObjectName(QStringLiteral("deployEditSave"));
    Kit::setButtonIcon(save, QStringLiteral("check"), c.primary);
    connect(save, &QPushButton::clicked, this, &DeployConfigEditScreen::_save);
    row->addWidget(save);
    outer->addWidget(bar);

    const Kit::ScrollPage scroll = Kit::scrollPage(this, QStringLiteral("deployEditScroll"));
    outer->addWidget(scroll.area, 1);
    auto *centre = new QHBoxLayout(scroll.page);
    centre->setContentsMargins(16, 12, 16, 24);
    auto *form = new QWidget;
    form->setMaximumWidth(820);
    centre->addWidget(form);
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    auto textField = [this](const QString &name, const QString &hint, const QString &value, bool mono) {
        QLineEdit *f = DeployForm::field(name, hint, mono);
        f->setText(value);
        connect(f, &QLineEdit::textEdited, this, [this] { edited(); });
        return f;
    };
    // 1. name
    m_alias = textField(QStringLiteral("deployEditAlias"), tr_("dc_field_name_hint"), m_c.alias, false);
    deployEditFieldBox(col, tr_("dc_field_name"), m_alias);
    // 2. server
    {
        auto *box = new QVBoxLayout;
        box->setSpacing(4);
        box->addWidget(DeployForm::caption(tr_("dc_field_server")));
        m_server = new QComboBox;
        m_server->setObjectName(QStringLiteral("deployEditServer"));
        m_server->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        m_server->setMinimumContentsLength(20);
        connect(m_server, &QComboBox::activated, this, [this](int i) { chooseServer(m_server->itemData(i).toString()); });
        box->addWidget(m_server);
        col->addLayout(box);
        rebuildServer();
    }
    // 3. project path; 4. branch and .env path
    m_path = textField(QStringLiteral("deployEditPath"), QStringLiteral("/var/www/app"), m_c.projectPath, true);
    deployEditFieldBox(col, tr_("dc_field_project_path"), m_path);
    {
        auto *pair = new QHBoxLayout;
        pair->setSpacing(12);
        auto *left = new QVBoxLayout, *right = new QVBoxLayout;
        m_branch = textField(QStringLiteral("deployEditBranch"), QStringLiteral("main"), m_c.branch, false);
        connect(m_branch, &QLineEdit::textChanged, this, &DeployConfigEditScreen::refreshBranchTexts);
        m_envPath = textField(QStringLiteral("deployEditEnvPath"), QStringLiteral(".env"), m_c.envFilePath, true);
        deployEditFieldBox(left, tr_("dc_field_branch"), m_branch);
        deployEditFieldBox(right, tr_("dc_field_env_path"), m_envPath);
        pair->addLayout(left, 1);
        pair->addLayout(right, 1);
        col->addLayout(pair);
    }
    // 5. repository button; 6. the linked repository
    QPushButton *pickRepo = Kit::textButton(tr_("dc_pick_repo"));
    pickRepo->setObjectName(QStringLiteral("deployEditPickRepo"));
    Kit::setButtonIcon(pickRepo, QStringLiteral("merge_type"), c.primary);
    connect(pickRepo, &QPushButton::clicked, this, [this] { (void)_pickGitRepo(); });
    col->addWidget(pickRepo, 0, Qt::AlignLeft);
    m_repoRow = new QWidget;
    m_repoRow->setObjectName(QStringLiteral("deployEditRepoRow"));
    {
        auto *h = new QHBoxLayout(m_repoRow);
        h->setContentsMargins(4, 0, 0, 0);
        h->setSpacing(8);
        h->addWidget(Kit::iconLabel(QStringLiteral("link"), c.primary, 16));
        m_repoText = Kit::label(QString(), c.onSurface, AppTheme::monospaceFont(9.5));
        m_repoText->setObjectName(QStringLiteral("deployEditRepoText"));
        h->addWidget(m_repoText, 1);
        QPushButton *unlink = Kit::iconButton(QStringLiteral("close"), c.secondaryText, QString(), 16);
        unlink->setObjectName(QStringLiteral("deployEditUnlinkRepo"));
        connect(unlink, &QPushButton::clicked, this, &DeployConfigEditScreen::clearLinkedRepo);
        h->addWidget(unlink);
    }
    col->addWidget(m_repoRow);
    // 7. health address; 8. from Cloud & DNS
    m_health = textField(QStringLiteral("deployEditHealth"), QStringLiteral("https://app.example.com/up"), m_c.healthCheckUrl, false);
    deployEditFieldBox(col, tr_("dc_field_health_url"), m_health);
    QPushButton *fromDns = Kit::textButton(tr_("dc_from_cloud_dns"));
    fromDns->setObjectName(QStringLiteral("deployEditFromDns"));
    Kit::setButtonIcon(fromDns, QStringLiteral("cloud"), c.primary);
    connect(fromDns, &QPushButton::clicked, this, [this] { (void)_pickFromCloudDns(); });
    col->addWidget(fromDns, 0, Qt::AlignLeft);
    // 9. watch; 10. its interval
    {
        auto *h = new QHBoxLayout;
        deployEditSection(QStringLiteral("monitor_heart"), tr_("dc_watch_section"), h);
        col->addLayout(h);
        col->addWidget(DeployForm::hint(tr_("dc_watch_hint")));
        col->addWidget(toggleRow(tr_("dc_watch_enable"), m_c.watchEnabled, [this](bool on) {
            m_c.watchEnabled = on;
            m_intervalBox->setVisible(on);
        }, QStringLiteral("deployEditWatch")));
        m_watch = findChild<ToggleSwitch *>(QStringLiteral("deployEditWatch"));
        m_intervalBox = new QWidget;
        m_intervalBox->setObjectName(QStringLiteral("deployEditIntervalBox"));
        m_intervalBox->setFixedWidth(220);
        auto *ib = new QVBoxLayout(m_intervalBox);
        ib->setContentsMargins(0, 0, 0, 0);
        m_watchInterval = textField(QStringLiteral("deployEditInterval"), QStringLiteral("5"), QString::number(m_c.watchIntervalMin), false);
        deployEditFieldBox(ib, tr_("dc_watch_interval"), m_watchInterval);
        m_intervalBox->setVisible(m_c.watchEnabled);
        col->addWidget(m_intervalBox);
    }
    // 11. presets
    col->addWidget(DeployForm::caption(tr_("dc_stack_preset")));
    m_chipsHost = new QWidget;
    auto *flow = new FlowLayout(m_chipsHost, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (DeployStackPreset p : DeployStackPresetX::all()) {
        auto *chip = new _FilterChip(DeployStackPresetX::label(p), c.primary);
        chip->setObjectName(QStringLiteral("deployEditPreset_") + DeployStackPresetX::name(p));
        connect(chip, &QAbstractButton::clicked, this, [this, p] { _applyPreset(p); });
        flow->addWidget(chip);
        m_chips << chip;
    }
    col->addWidget(m_chipsHost);
    rebuildChips();
    // 12. steps; 13. their cards
    {
        auto *h = new QHBoxLayout;
        deployEditSection(QString(), tr_("dc_deploy_steps"), h);
        QPushButton *add = Kit::textButton(tr_("dc_add"));
        add->setObjectName(QStringLiteral("deployEditAddStep"));
        Kit::setButtonIcon(add, QStringLiteral("add"), c.primary);
        connect(add, &QPushButton::clicked, this, &DeployConfigEditScreen::_addStep);
        h->addWidget(add);
        col->addLayout(h);
        m_steps = new QVBoxLayout;
        m_steps->setSpacing(8);
        col->addLayout(m_steps);
        rebuildSteps();
    }
    // 14. checks
    {
        auto *h = new QHBoxLayout;
        deployEditSection(QString(), tr_("dc_preflight_check"), h);
        col->addLayout(h);
        col->addWidget(toggleRow(QString(), m_c.preCheckBranch, [this](bool on) { m_c.preCheckBranch = on; },
                                 QStringLiteral("deployEditCheckBranch"), &m_branchCheck));
        col->addWidget(toggleRow(tr_("dc_check_clean_tree"), m_c.preCheckGitClean, [this](bool on) { m_c.preCheckGitClean = on; },
                                 QStringLiteral("deployEditCheckClean")));
        col->addWidget(toggleRow(tr_("dc_check_env_exists"), m_c.preCheckEnvExists, [this](bool on) { m_c.preCheckEnvExists = on; },
                                 QStringLiteral("deployEditCheckEnv")));
        col->addWidget(toggleRow(tr_("dc_check_disk_space"), m_c.preCheckDiskSpace, [this](bool on) { m_c.preCheckDiskSpace = on; },
                                 QStringLiteral("deployEditCheckDisk")));
    }
    // 15. preflight commands; 16. their cards
    {
        auto *h = new QHBoxLayout;
        h->addWidget(Kit::label(tr_("dc_preflight_commands"), c.onSurface, Kit::pt(10.5), QFont::DemiBold));
        h->addStretch(1);
        QPushButton *add = Kit::textButton(tr_("dc_add"));
        add->setObjectName(QStringLiteral("deployEditAddPreflight"));
        Kit::setButtonIcon(add, QStringLiteral("add"), c.primary);
        connect(add, &QPushButton::clicked, this, &DeployConfigEditScreen::_addPreflightCommand);
        h->addWidget(add);
        col->addLayout(h);
        col->addWidget(DeployForm::hint(tr_("dc_preflight_commands_hint")));
        m_preflight = new QVBoxLayout;
        m_preflight->setSpacing(8);
        col->addLayout(m_preflight);
        rebuildPreflight();
    }
    // 17. tip
    QLabel *tip = DeployForm::hint(tr_("dc_branch_tip"));
    QFont italic = tip->font();
    italic.setItalic(true);
    tip->setFont(italic);
    col->addWidget(tip);
    col->addStretch(1);

    rebuildRepoRow();
    refreshBranchTexts();
}

QWidget *DeployConfigEditScreen::toggleRow(const QString &text, bool value, std::function<void(bool)> onChange, const QString &name,
                                           QLabel **label) {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    QLabel *l = Kit::label(text, AppTheme::colors().onSurface, Kit::pt(10));
    l->setWordWrap(true);
    h->addWidget(l, 1);
    auto *sw = new ToggleSwitch(value);
    sw->setObjectName(name);
    connect(sw, &ToggleSwitch::toggled, this, [this, onChange](bool on) {
        onChange(on);
        edited();
    });
    h->addWidget(sw);
    if (label) *label = l;
    return w;
}

QString DeployConfigEditScreen::shownServerId() const {
    const int i = m_server->currentIndex();
    return i >= 0 ? m_server->itemData(i).toString() : QString();
}

void DeployConfigEditScreen::rebuildServer() {
    const QList<SshProfile> profiles = ssh().profiles();
    const QSignalBlocker quiet(m_server);
    m_server->clear();
    for (const SshProfile &p : profiles)
        m_server->addItem(p.alias + QStringLiteral(" (") + p.username + QLatin1Char('@') + p.host + QLatin1Char(')'), p.id);
    if (m_c.sshProfileId.isEmpty())
        m_server->setCurrentIndex(profiles.isEmpty() ? -1 : 0);
    else
        m_server->setCurrentIndex(m_server->findData(m_c.sshProfileId)); // -1: an unknown id shows no choice and is kept
}

void DeployConfigEditScreen::chooseServer(const QString &profileId) {
    m_c.sshProfileId = profileId;
    edited();
    rebuildServer();
}

void DeployConfigEditScreen::rebuildRepoRow() {
    m_repoRow->setVisible(!m_c.gitRepoFullName.isEmpty());
    m_repoText->setText(m_c.gitRepoFullName + QStringLiteral(" · ") + tr_("dc_branch_label") + QLatin1Char(' ') + m_branch->text());
}

QString DeployConfigEditScreen::branchCheckText() const {
    const QString branch = m_branch->text();
    return tr_("dc_check_branch_must") + QLatin1Char(' ') + (branch.isEmpty() ? QStringLiteral("main") : branch);
}

void DeployConfigEditScreen::refreshBranchTexts() {
    if (m_branchCheck) m_branchCheck->setText(branchCheckText());
    if (m_repoRow) rebuildRepoRow();
}

void DeployConfigEditScreen::rebuildChips() {
    const QList<DeployStackPreset> all = DeployStackPresetX::all();
    for (int i = 0; i < m_chips.size(); ++i) static_cast<_FilterChip *>(m_chips[i])->setSelected(all[i] == m_c.preset);
}

void DeployConfigEditScreen::_applyPreset(DeployStackPreset preset) {
    m_c.preset = preset;
    if (preset != DeployStackPreset::custom) m_c.steps = DeployStackPresetX::defaultSteps(preset);
    edited();
    rebuildChips();
    rebuildSteps();
}

void DeployConfigEditScreen::_addStep() {
    m_c.steps.append(DeployStep{tr_("dc_new_step"), QString(), true, false});
    edited();
    rebuildSteps();
}

void DeployConfigEditScreen::_addPreflightCommand() {
    m_c.preflightCommands.append(DeployStep{QStringLiteral("Test"), QString(), true, false});
    edited();
    rebuildPreflight();
}

void DeployConfigEditScreen::rebuildSteps() {
    Kit::clearLayout(m_steps, Kit::ClearMode::Later);
    for (int i = 0; i < m_c.steps.size(); ++i) m_steps->addWidget(stepEditor(m_c.steps, i, true, false));
}

void DeployConfigEditScreen::rebuildPreflight() {
    Kit::clearLayout(m_preflight, Kit::ClearMode::Later);
    for (int i = 0; i < m_c.preflightCommands.size(); ++i) m_preflight->addWidget(stepEditor(m_c.preflightCommands, i, false, true));
}

QWidget *DeployConfigEditScreen::stepEditor(QList<DeployStep> &list, int index, bool showContinueOnError, bool preflight) {
    const auto &c = AppTheme::colors();
    const DeployStep &step = list[index];
    auto *card = new QFrame;
    card->setObjectName(preflight ? QStringLiteral("deployEditPreflightCard") : QStringLiteral("deployEditStepCard"));
    card->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 12px; }")
                            .arg(card->objectName(), AppTheme::css(c.outlineVariant)));
    auto *v = new QVBoxLayout(card);
    v->setContentsMargins(10, 6, 6, 10);
    v->setSpacing(6);
    // Each control writes into the step at its place in the list, looked up when it changes.
    auto at = [this, preflight, index]() -> DeployStep * {
        QList<DeployStep> &l = preflight ? m_c.preflightCommands : m_c.steps;
        return index < l.size() ? &l[index] : nullptr;
    };
    auto *top = new QHBoxLayout;
    auto *enabled = new QCheckBox;
    enabled->setObjectName(QStringLiteral("deployStepEnabled"));
    enabled->setChecked(step.enabled);
    connect(enabled, &QCheckBox::toggled, this, [this, at](bool on) {
        if (DeployStep *s = at()) s->enabled = on;
        edited();
    });
    top->addWidget(enabled);
    auto *name = new QLineEdit(step.label);
    name->setObjectName(QStringLiteral("deployStepName"));
    name->setPlaceholderText(tr_("dc_step_name"));
    name->setFrame(false);
    name->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 4px 2px; color: %1; font-weight: 600; }").arg(AppTheme::css(c.onSurface)));
    connect(name, &QLineEdit::textEdited, this, [this, at](const QString &text) {
        if (DeployStep *s = at()) s->label = text;
        edited();
    });
    top->addWidget(name, 1);
    QPushButton *del = Kit::iconButton(QStringLiteral("close"), c.error, tr_("dc_delete_step"), 18);
    del->setObjectName(QStringLiteral("deployStepDelete"));
    connect(del, &QPushButton::clicked, this, [this, preflight, index] {
        QList<DeployStep> &l = preflight ? m_c.preflightCommands : m_c.steps;
        if (index >= l.size()) return;
        l.removeAt(index);
        edited();
        preflight ? rebuildPreflight() : rebuildSteps();
    });
    top->addWidget(del);
    v->addLayout(top);

    auto *command = new QPlainTextEdit(step.command);
    command->setObjectName(QStringLiteral("deployStepCommand"));
    command->setPlaceholderText(tr_("dc_command_hint"));
    command->setFont(AppTheme::monospaceFont(9.5));
    command->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-radius: 8px; padding: 4px; }")
                               .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText)));
    command->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto fit = [command] {
        const int lines = qMax(1, command->document()->lineCount());
        command->setFixedHeight(QFontMetrics(command->font()).lineSpacing() * lines + 18);
    };
    fit();
    connect(command, &QPlainTextEdit::textChanged, this, [this, at, command, fit] {
        if (DeployStep *s = at()) s->command = command->toPlainText();
        fit();
        edited();
    });
    v->addWidget(command);
    if (showContinueOnError) {
        auto *h = new QHBoxLayout;
        auto *cont = new QCheckBox;
        cont->setObjectName(QStringLiteral("deployStepContinue"));
        cont->setChecked(step.continueOnError);
        connect(cont, &QCheckBox::toggled, this, [this, at](bool on) {
            if (DeployStep *s = at()) s->continueOnError = on;
            edited();
        });
        h->addWidget(cont);
        h->addWidget(Kit::label(tr_("dc_continue_on_error"), c.secondaryText, Kit::pt(9)), 1);
        v->addLayout(h);
    }
    return card;
}

void DeployConfigEditScreen::clearLinkedRepo() {
    m_c.gitRepoFullName.clear();
    m_c.gitRepoUrl.clear();
    edited();
    rebuildRepoRow();
}

_CloudDnsPickerSheet *DeployConfigEditScreen::_pickFromCloudDns() {
    auto *sheet = new _CloudDnsPickerSheet(this, m_deps.cloud.value_or(CloudApiEndpoints::installed()));
    const QPointer<DeployConfigEditScreen> self(this);
    connect(sheet, &_CloudDnsPickerSheet::picked, this, [self](const QString &url) {
        if (self) self->applyCloudDnsResult(url);
    });
    sheet->open();
    return sheet;
}

void DeployConfigEditScreen::applyCloudDnsResult(const QString &url) {
    if (url.isEmpty() || m_left) return;
    m_health->setText(url);
    edited();
}

_GitRepoPickerSheet *DeployConfigEditScreen::_pickGitRepo() {
    auto *sheet = new _GitRepoPickerSheet(this, m_deps.gitAccounts);
    const QPointer<DeployConfigEditScreen> self(this);
    connect(sheet, &_GitRepoPickerSheet::picked, this, [self](const GitRepoPick &pick) {
        if (self) self->applyGitRepoResult(pick);
    });
    sheet->open();
    return sheet;
}

void DeployConfigEditScreen::applyGitRepoResult(const GitRepoPick &pick) {
    if (m_left) return;
    m_c.gitRepoFullName = pick.fullName;
    m_c.gitRepoUrl = pick.url;
    if (!pick.branch.isEmpty()) m_branch->setText(pick.branch);
    edited();
    rebuildRepoRow();
}

void DeployConfigEditScreen::writeBack() {
    const QList<SshProfile> profiles = ssh().profiles();
    if (m_c.sshProfileId.isEmpty() && !profiles.isEmpty()) m_c.sshProfileId = profiles.first().id;
    const QString alias = m_alias->text().trimmed();
    m_c.alias = alias.isEmpty() ? QStringLiteral("Deploy") : alias;
    m_c.projectPath = m_path->text().trimmed();
    const QString branch = m_branch->text().trimmed();
    m_c.branch = branch.isEmpty() ? QStringLiteral("main") : branch;
    m_c.healthCheckUrl = m_health->text().trimmed();
    const QString env = m_envPath->text().trimmed();
    m_c.envFilePath = env.isEmpty() ? QStringLiteral(".env") : env;
    m_c.watchIntervalMin = DeployCenterRules::watchInterval(m_watchInterval->text());
    if (isNew())
        (void)deploys().add(m_c);
    else
        (void)deploys().update(m_c);
    m_dirty = false;
}

void DeployConfigEditScreen::leave() {
    if (m_left) return;
    m_left = true;
    Q_EMIT backRequested();
}

void DeployConfigEditScreen::_save() {
    if (m_left) return;
    writeBack();
    leave();
}

void DeployConfigEditScreen::back() {
    if (m_left) return;
    Unsaved::leaveAsking(this, [self = QPointer<DeployConfigEditScreen>(this)] {
        if (!self) return;
        self->m_dirty = false;
        self->leave();
    });
}

QString DeployConfigEditScreen::unsavedSummary() const {
    const QString alias = m_alias->text().trimmed();
    return tr_(isNew() ? "dc_new_target" : "dc_edit_target") + QStringLiteral(": ") + (alias.isEmpty() ? QStringLiteral("Deploy") : alias);
}

QFuture<bool> DeployConfigEditScreen::saveUnsavedChanges() {
    if (m_dirty && !m_left) writeBack();
    return async::ready(true);
}

void DeployConfigEditScreen::discardUnsavedChanges() { m_dirty = false; }
