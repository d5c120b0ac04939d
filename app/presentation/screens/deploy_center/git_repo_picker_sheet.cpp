#include "presentation/screens/deploy_center/git_repo_picker_sheet.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store_registry.h"
#include "domain/services/git_hosting/git_api_service.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/screens/deploy_center/deploy_center_rules.h"
#include "presentation/screens/deploy_center/deploy_form_parts.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/tap_row.h"
#include "presentation/widgets/table_tool_support.h"

namespace {

constexpr qreal kGitPickHeight = 0.75;

QString gitPickIcon(GitProvider p) { return p == GitProvider::gitlab ? QStringLiteral("merge_type") : QStringLiteral("code"); }

} // namespace

_GitRepoPickerSheet::_GitRepoPickerSheet(QWidget *host, GitAccountProvider *store)
    : _DeployPickerSheet(host, QStringLiteral("gitRepoPicker"), QStringLiteral("gitPick"), QStringLiteral("merge_type"),
                         kGitPickHeight),
      m_store(store ? *store : stores<GitAccountProvider>()) {
    const auto &c = AppTheme::colors();
    m_title->setMinimumWidth(40);
    m_addButton = Kit::iconButton(QStringLiteral("add"), c.primary, tr_("dc_add_account"), 22);
    m_addButton->setObjectName(QStringLiteral("gitPickAddAccount"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { (void)_showAddAccount(); });
    m_header->addWidget(m_addButton);

    m_searchField = DeployForm::field(QStringLiteral("gitPickSearch"), tr_("dc_search_repo"));
    m_searchField->addAction(MaterialIcons::icon(QStringLiteral("search"), c.secondaryText), QLineEdit::LeadingPosition);
    connect(m_searchField, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_search = text;
        rebuild();
    });
    bodyLayout()->addWidget(m_searchField);
    addList();

    connect(&m_store, &Store::changed, this, [this] {
        if (m_step == _GitStep::accounts) rebuild();
    });
    rebuild();
}

QString _GitRepoPickerSheet::title() const {
    switch (m_step) {
    case _GitStep::accounts: return tr_("dc_pick_git_account");
    case _GitStep::repos: return tr_("dc_pick_repo_title") + QStringLiteral(" · ") + (m_account ? m_account->label() : QString());
    case _GitStep::branches: return tr_("dc_pick_branch") + QStringLiteral(" · ") + (m_repo ? m_repo->fullName : QString());
    }
    return {};
}

QList<GitRepo> _GitRepoPickerSheet::shownRepos() const { return DeployCenterRules::filterRepos(m_repos, m_search); }

QStringList _GitRepoPickerSheet::shownBranches() const {
    if (m_branches.isEmpty()) return m_repo ? QStringList{m_repo->defaultBranch} : QStringList();
    return m_branches;
}

void _GitRepoPickerSheet::setSearch(const QString &text) { m_searchField->setText(text); }

void _GitRepoPickerSheet::_pickAccount(const GitAccount &account) {
    startLoading();
    m_account = account;
    m_step = _GitStep::repos;
    m_repos.clear();
    {
        const QSignalBlocker quiet(m_searchField);
        m_searchField->clear();
        m_search.clear();
    }
    rebuild();
    loadStep(
        GitApiService::listRepos(account), [this](const HostedList<GitRepo> &repos) { m_repos = repos; },
        [](const QString &message) { return tr_("dc_err_fetch_repo") + QStringLiteral(": ") + message; });
}

void _GitRepoPickerSheet::_pickRepo(const GitRepo &repo) {
    if (!m_account) return;
    startLoading();
    m_repo = repo;
    m_step = _GitStep::branches;
    m_branches.clear();
    rebuild();
    const QString def = repo.defaultBranch;
    loadStep(
        GitApiService::listBranches(*m_account, repo),
        [this, def](const QStringList &names) { m_branches = DeployCenterRules::sortBranches(names, def); },
        [def](const QString &message) {
            return tr_("dc_err_branch_prefix") + QStringLiteral(" (") + message + QStringLiteral("). ") + tr_("dc_err_branch_suffix") +
                   QStringLiteral(": ") + def + QLatin1Char('.');
        });
}

void _GitRepoPickerSheet::_returnResult(const QString &branch) {
    if (m_done || !m_repo) return;
    m_done = true;
    const QString url = !m_repo->sshUrl.isEmpty() ? m_repo->sshUrl : m_repo->cloneUrl;
    Q_EMIT picked(GitRepoPick{branch, m_repo->fullName, url});
    close();
}

void _GitRepoPickerSheet::stepBack() { m_step = m_step == _GitStep::branches ? _GitStep::repos : _GitStep::accounts; }

_GitAddAccountDialog *_GitRepoPickerSheet::_showAddAccount() {
    auto *dialog = new _GitAddAccountDialog(parentWidget(), m_store, this);
    dialog->open();
    return dialog;
}

void _GitRepoPickerSheet::showStep() {
    m_addButton->setVisible(m_step == _GitStep::accounts);
    const QFontMetrics fm(m_title->font());
    m_title->setText(fm.elidedText(title(), Qt::ElideRight, qMax(200, width() - 160)));
    m_title->setToolTip(title());
    m_searchField->setVisible(m_step == _GitStep::repos && !m_loading);
}

void _GitRepoPickerSheet::fillBody() {
    const auto &c = AppTheme::colors();
    auto rowOf = [&](const QString &icon, const QColor &iconColor, const QString &title, const QString &subtitle, bool mono,
                     std::function<void()> tap) {
        auto *r = new Kit::TapRow(std::move(tap));
        r->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(r);
        h->setContentsMargins(8, 5, 4, 5);
        h->setSpacing(12);
        h->addWidget(Kit::iconLabel(icon, iconColor, 20));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        QLabel *t = mono ? Kit::label(title, c.onSurface, AppTheme::monospaceFont(10)) : Kit::label(title, c.onSurface, Kit::pt(10.5), QFont::DemiBold);
        t->setObjectName(QStringLiteral("gitPickRowTitle"));
        texts->addWidget(t);
        if (!subtitle.isEmpty()) {
            QLabel *s = Kit::label(subtitle, c.secondaryText, Kit::pt(9));
            s->setObjectName(QStringLiteral("gitPickRowSubtitle"));
            texts->addWidget(s);
        }
        h->addLayout(texts, 1);
        return std::pair<Kit::TapRow *, QHBoxLayout *>(r, h);
    };
    switch (m_step) {
    case _GitStep::accounts: {
        const QList<GitAccount> accounts = m_store.accounts();
        if (accounts.isEmpty()) {
            addMuted(tr_("dc_no_git_account"));
            QPushButton *add = Kit::filledButton(c.primary, QStringLiteral("add"), tr_("dc_add_git_account"));
            add->setObjectName(QStringLiteral("gitPickAddFirst"));
            connect(add, &QPushButton::clicked, this, [this] { (void)_showAddAccount(); });
            m_body->addSpacing(8);
            m_body->addWidget(add, 0, Qt::AlignHCenter);
            m_body->addSpacing(12);
            return;
        }
        for (const GitAccount &a : accounts) {
            auto [r, h] = rowOf(gitPickIcon(a.provider()), c.primary, a.label(), GitProviders::label(a.provider()), false,
                                [this, a] { _pickAccount(a); });
            r->setObjectName(QStringLiteral("gitPickAccount_") + a.id());
            QPushButton *del = Kit::iconButton(QStringLiteral("delete"), c.error, tr_("dc_delete_account"), 20);
            del->setObjectName(QStringLiteral("gitPickDeleteAccount"));
            const QString id = a.id();
            connect(del, &QPushButton::clicked, this, [this, id] { (void)m_store.remove(id); });
            h->addWidget(del);
            m_body->addWidget(r);
        }
        return;
    }
    case _GitStep::repos: {
        const QList<GitRepo> shown = shownRepos();
        if (shown.isEmpty()) return addMuted(tr_("dc_no_repo_match"));
        for (const GitRepo &repo : shown) {
            auto [r, h] = rowOf(repo.isPrivate ? QStringLiteral("lock") : QStringLiteral("public"), c.secondaryText, repo.fullName,
                                QStringLiteral("default: ") + repo.defaultBranch, false, [this, repo] { _pickRepo(repo); });
            r->setObjectName(QStringLiteral("gitPickRepo"));
            h->addWidget(Kit::iconLabel(QStringLiteral("chevron_right"), c.secondaryText, 18));
            m_body->addWidget(r);
        }
        return;
    }
    case _GitStep::branches: {
        const QString def = m_repo ? m_repo->defaultBranch : QString();
        for (const QString &name : shownBranches()) {
            const bool isDefault = name == def;
            auto [r, h] = rowOf(isDefault ? QStringLiteral("star") : QStringLiteral("call_split"), isDefault ? c.primary : c.secondaryText,
                                name, isDefault ? QStringLiteral("default branch") : QString(), true, [this, name] { _returnResult(name); });
            r->setObjectName(QStringLiteral("gitPickBranch"));
            m_body->addWidget(r);
        }
        return;
    }
    }
}

_GitAddAccountDialog::_GitAddAccountDialog(QWidget *host, GitAccountProvider &store, QPointer<_GitRepoPickerSheet> sheet)
    : _DeployDialog(host, QStringLiteral("gitAddAccountDialog"), 480, tr_("dc_add_git_account")), m_store(store),
      m_sheet(std::move(sheet)) {
    const auto &c = AppTheme::colors();
    QVBoxLayout *col = bodyLayout();

    m_segments = new QButtonGroup(this);
    col->addLayout(DeployForm::segments(m_segments, {QStringLiteral("GitHub"), QStringLiteral("GitLab")}, QStringLiteral("gitSegment_"),
                                        {QStringLiteral("github"), QStringLiteral("gitlab")}));
    m_segments->button(0)->setIcon(MaterialIcons::icon(QStringLiteral("code"), c.onSurface));
    m_segments->button(1)->setIcon(MaterialIcons::icon(QStringLiteral("merge_type"), c.onSurface));
    m_segments->button(0)->setChecked(true);
    connect(m_segments, &QButtonGroup::idClicked, this,
            [this](int id) { chooseProvider(id == 1 ? GitProvider::gitlab : GitProvider::github); });
    col->addSpacing(6);

    col->addWidget(DeployForm::caption(tr_("dc_label")));
    m_label = DeployForm::field(QStringLiteral("gitAccountLabel"), QString());
    m_label->setText(QStringLiteral("GitHub"));
    col->addWidget(m_label);
    col->addSpacing(4);
    col->addWidget(DeployForm::caption(tr_("dc_pat")));
    m_token = DeployForm::field(QStringLiteral("gitAccountToken"), QString(), false, true);
    col->addWidget(m_token);
    m_help = DeployForm::hint(QString());
    m_help->setObjectName(QStringLiteral("gitAccountTokenHelp"));
    col->addWidget(m_help);
    col->addSpacing(4);
    col->addWidget(DeployForm::caption(tr_("dc_base_url")));
    m_baseUrl = DeployForm::field(QStringLiteral("gitAccountBaseUrl"), QString(), true);
    col->addWidget(m_baseUrl);

    m_errorLine = Kit::label(QString(), c.error, Kit::pt(9));
    m_errorLine->setObjectName(QStringLiteral("gitAccountError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->hide();
    col->addWidget(m_errorLine);

    col->addSpacing(8);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = Kit::textButton(tr_("dc_cancel"));
    m_cancel->setObjectName(QStringLiteral("gitAccountCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    actions->addWidget(m_cancel);
    m_connect = Kit::filledButton(c.primary, QString(), tr_("dc_connect"));
    m_connect->setObjectName(QStringLiteral("gitAccountConnect"));
    auto *ring = new QHBoxLayout(m_connect);
    ring->setContentsMargins(0, 0, 0, 0);
    auto *spinner = new BusySpinner(16, c.onPrimary);
    spinner->setObjectName(QStringLiteral("gitAccountBusy"));
    spinner->hide();
    ring->addWidget(spinner, 0, Qt::AlignCenter);
    connect(m_connect, &QPushButton::clicked, this, &_GitAddAccountDialog::connectAccount);
    actions->addWidget(m_connect);
    col->addLayout(actions);

    connect(this, &ModalOverlay::closed, this, [this] { m_gone = true; });
    chooseProvider(GitProvider::github);
}

void _GitAddAccountDialog::chooseProvider(GitProvider provider) {
    m_provider = provider;
    m_segments->button(provider == GitProvider::gitlab ? 1 : 0)->setChecked(true);
    m_label->setText(DeployCenterRules::labelAfterSwitch(m_label->text(), provider));
    m_help->setText(DeployCenterRules::tokenHelp(provider));
    m_baseUrl->setPlaceholderText(GitAccount::defaultBaseUrl(provider));
}

void _GitAddAccountDialog::showError(const QString &text) {
    m_error = text;
    m_errorLine->setText(text);
    m_errorLine->setVisible(!text.isEmpty());
}

void _GitAddAccountDialog::setBusy(bool busy) {
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_connect->setEnabled(!busy);
    m_connect->setText(busy ? QString() : Kit::buttonText(tr_("dc_connect")));
    if (auto *spinner = m_connect->findChild<BusySpinner *>(QStringLiteral("gitAccountBusy"))) spinner->setVisible(busy);
}

void _GitAddAccountDialog::connectAccount() {
    if (m_busy) return;
    const QString token = m_token->text().trimmed();
    if (token.isEmpty()) return showError(tr_("dc_token_required"));
    const QString base = m_baseUrl->text().trimmed();
    // The token goes to the typed address: never over plain text to a host off this machine.
    if (!DeployCenterRules::baseUrlAllowed(base)) return showError(tr_("dc_base_url_insecure"));
    setBusy(true);
    showError(QString());
    const QString label = m_label->text().trimmed().isEmpty() ? GitProviders::label(m_provider) : m_label->text().trimmed();
    const GitAccount account(GitAccount::create(m_provider).id(), label, m_provider, token,
                             base.isEmpty() ? std::nullopt : std::optional<QString>(base));
    const QPointer<_GitAddAccountDialog> self(this);
    auto failed = [self](const QString &message) {
        if (!self || self->m_gone) return;
        self->setBusy(false);
        self->showError(tr_("dc_token_rejected") + QStringLiteral(": ") + message);
    };
    table_tools::onSettled(
        this, GitApiService::validate(account),
        [this, self, account, failed](const QString &login) {
            if (m_gone) return; // closed during the check: nothing is stored
            GitAccountProvider &store = m_store;
            const QPointer<_GitRepoPickerSheet> sheet = m_sheet;
            table_tools::onSettled(
                QCoreApplication::instance(), store.add(account),
                [self, sheet, account, login] {
                    if (self && !self->m_gone) self->close();
                    if (sheet && !sheet->isHidden())
                        FloatingMessage::show(sheet, tr_("dc_account_prefix") + QLatin1Char(' ') + account.label() + QStringLiteral(" (@") +
                                                         login + QStringLiteral(") ") + tr_("dc_connected_suffix") + QStringLiteral(" ✓"));
                },
                failed);
        },
        failed);
}
