#include "presentation/screens/code_review/code_review_screen.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/git_hosting/git_api_service.h"
#include "domain/services/git_hosting/git_review_api.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/providers/git_account_provider.h"
#include "presentation/screens/code_review/code_review_detail.h"
#include "presentation/screens/code_review/code_review_dialogs.h"
#include "presentation/screens/code_review/code_review_list.h"
#include "presentation/screens/code_review/code_review_look.h"
#include "presentation/screens/code_review/code_review_rules.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using CodeReviewLook::px;

namespace {

constexpr int kToastWidth = 500;
constexpr int kToastMs = 4000;
constexpr int kRepoPickerWidth = 260;

QString pickerStyle() {
    const auto &c = AppTheme::colors();
    return QStringLiteral("QComboBox { background: transparent; border: none; color: %1; padding: 4px 6px; }"
                          "QComboBox:hover { background: %2; border-radius: 8px; }")
        .arg(css(c.onSurface), css(AppTheme::withOpacity(c.onSurface, 0.06)));
}

} // namespace

CodeReviewScreen::CodeReviewScreen(QWidget *parent)
    : QWidget(parent), m_accounts(stores<GitAccountProvider>()), m_commentInput(new QPlainTextEdit(this)), m_ciFill(async::ready()),
      m_startup(async::ready()) {
    setObjectName(QStringLiteral("codeReviewScreen"));
    m_commentInput->setObjectName(QStringLiteral("crCommentInput"));
    m_commentInput->setTabChangesFocus(true);
    m_commentInput->hide();
    m_keptComment = Preferences::instance().getString(QString::fromLatin1(kCommentDraftKey), QString());
    m_commentInput->setPlainText(m_keptComment);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    buildUi();
    connect(&m_accounts, &Store::changed, this, [this] { refresh(Header | Body); });
}

CodeReviewScreen::~CodeReviewScreen() = default;

NewPrDialog *CodeReviewScreen::newPrDialog() const { return m_newPrDialog; }

bool CodeReviewScreen::hasUnsavedChanges() const {
    const QString text = m_commentInput->toPlainText();
    return !text.trimmed().isEmpty() && text != m_keptComment;
}

QString CodeReviewScreen::unsavedSummary() const {
    return tr_("unsaved_review_comment") + QStringLiteral(": ") +
           m_commentInput->toPlainText().trimmed().section(QLatin1Char('\n'), 0, 0).left(60);
}

QFuture<bool> CodeReviewScreen::saveUnsavedChanges() {
    const QString text = m_commentInput->toPlainText();
    if (!Preferences::instance().setString(QString::fromLatin1(kCommentDraftKey), text)) return async::ready(false);
    m_keptComment = text;
    return async::ready(true);
}

void CodeReviewScreen::discardUnsavedChanges() { m_keptComment = m_commentInput->toPlainText(); }
MergeMethodDialog *CodeReviewScreen::mergeDialog() const { return m_mergeDialog; }

// ---- frame ----

void CodeReviewScreen::buildUi() {
    const auto &c = AppTheme::colors();
    m_dark = AppTheme::isDark();
    // The comment input outlives the views that show it.
    m_commentInput->setParent(this);
    m_commentInput->hide();
    if (m_root) {
        layout()->removeWidget(m_root);
        m_root->hide();
        m_root->deleteLater();
        m_header = nullptr;
    }
    m_root = new QWidget(this);
    m_root->setObjectName(QStringLiteral("crRoot"));
    layout()->addWidget(m_root);
    auto *col = new QVBoxLayout(m_root);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    m_headerSlot = new QVBoxLayout;
    m_headerSlot->setContentsMargins(0, 0, 0, 0);
    col->addLayout(m_headerSlot);
    col->addWidget(Kit::divider(m_root));

    m_body = new QStackedWidget(m_root);
    m_emptyAccounts = buildEmptyAccounts(m_body);
    m_body->addWidget(m_emptyAccounts);
    auto *main = new QWidget(m_body);
    auto *row = new QHBoxLayout(main);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_list = new CodeReviewList(*this, main);
    row->addWidget(m_list);
    row->addWidget(Kit::divider(main, AppTheme::withOpacity(c.outlineVariant, 0.5), Qt::Vertical));
    m_right = new QStackedWidget(main);
    m_pickPrHint = Kit::paragraph(tr_("cr_pick_pr"), c.onSurfaceVariant, px(12.5), QFont::Normal, m_right);
    m_pickPrHint->setObjectName(QStringLiteral("crPickPr"));
    m_pickPrHint->setAlignment(Qt::AlignCenter);
    m_right->addWidget(m_pickPrHint);
    m_detail = new CodeReviewDetail(*this, m_right);
    m_right->addWidget(m_detail);
    row->addWidget(m_right, 1);
    m_body->addWidget(main);
    col->addWidget(m_body, 1);

    refresh(Header | Body | List | Right);
    if (m_s.pr) m_detail->showRequest();
}

QWidget *CodeReviewScreen::buildEmptyAccounts(QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("crEmptyAccounts"));
    auto *col = new QVBoxLayout(page);
    col->addStretch(1);
    col->addWidget(Kit::iconLabel(QStringLiteral("key_off"), c.onSurfaceVariant, 56, page), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    auto *title = Kit::label(tr_("cr_no_account"), c.onSurface, Kit::labelFont(px(16), QFont::Bold), page);
    title->setObjectName(QStringLiteral("crNoAccount"));
    col->addWidget(title, 0, Qt::AlignHCenter);
    col->addSpacing(6);
    auto *hint = Kit::paragraph(tr_("cr_no_account_hint"), c.onSurfaceVariant, px(13), QFont::Normal, page);
    hint->setObjectName(QStringLiteral("crNoAccountHint"));
    hint->setAlignment(Qt::AlignCenter);
    hint->setMaximumWidth(440);
    col->addWidget(hint, 0, Qt::AlignHCenter);
    col->addStretch(1);
    return page;
}

void CodeReviewScreen::refresh(int parts) {
    if (parts & Header) rebuildHeader();
    if (parts & Body) m_body->setCurrentWidget(m_accounts.accounts().isEmpty() ? m_emptyAccounts : m_body->widget(1));
    if (parts & List) m_list->refresh();
    if (parts & Right) {
        if (m_s.pr) m_right->setCurrentWidget(m_detail);
        else m_right->setCurrentWidget(m_pickPrHint);
    }
}

void CodeReviewScreen::rebuildHeader() {
    const auto &c = AppTheme::colors();
    if (m_header) {
        m_headerSlot->removeWidget(m_header);
        m_header->hide();
        m_header->deleteLater();
    }
    m_accountPicker = nullptr;
    m_repoPicker = nullptr;
    m_newPrButton = nullptr;
    m_header = new QWidget(m_root);
    m_header->setObjectName(QStringLiteral("crHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(Kit::iconLabel(QStringLiteral("rate_review"), c.primary, 22, m_header));
    auto *title = Kit::label(tr_("nav_code_review"), c.onSurface, Kit::labelFont(px(17), QFont::Bold), m_header);
    title->setObjectName(QStringLiteral("crTitle"));
    row->addWidget(title);

    const QList<GitAccount> accounts = m_accounts.accounts();
    if (!accounts.isEmpty()) {
        row->addSpacing(8);
        m_accountPicker = new QComboBox(m_header);
        m_accountPicker->setObjectName(QStringLiteral("crAccountPicker"));
        m_accountPicker->setStyleSheet(pickerStyle());
        m_accountPicker->setPlaceholderText(tr_("cr_pick_account"));
        int current = -1;
        for (const GitAccount &a : accounts) {
            if (current < 0 && m_s.account && a.id() == m_s.account->id()) current = m_accountPicker->count();
            m_accountPicker->addItem(CodeReviewRules::accountEntry(a), a.id());
        }
        m_accountPicker->setCurrentIndex(current);
        connect(m_accountPicker, &QComboBox::activated, this, [this](int index) {
            const QString id = m_accountPicker->itemData(index).toString();
            for (const GitAccount &a : m_accounts.accounts())
                if (a.id() == id) {
                    _selectAccount(a);
                    return;
                }
        });
        row->addWidget(m_accountPicker);
        if (!m_s.repos.isEmpty()) {
            m_repoPicker = new QComboBox(m_header);
            m_repoPicker->setObjectName(QStringLiteral("crRepoPicker"));
            m_repoPicker->setStyleSheet(pickerStyle());
            m_repoPicker->setPlaceholderText(tr_("cr_pick_repo"));
            m_repoPicker->setFixedWidth(kRepoPickerWidth);
            m_repoPicker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            for (const GitRepo &r : m_s.repos) m_repoPicker->addItem(r.fullName, r.fullName);
            m_repoPicker->setCurrentIndex(m_s.repo ? m_repoPicker->findData(m_s.repo->fullName) : -1);
            connect(m_repoPicker, &QComboBox::activated, this, [this](int index) {
                const QString name = m_repoPicker->itemData(index).toString();
                for (const GitRepo &r : m_s.repos)
                    if (r.fullName == name) {
                        _selectRepo(r);
                        return;
                    }
            });
            row->addWidget(m_repoPicker);
        }
    }
    row->addStretch(1);
    if (m_s.repo && m_s.mode == CodeReviewMode::repo) {
        m_newPrButton = Kit::outlinedButton(c.primary, QStringLiteral("add"), tr_("cr_new_pr"), m_header);
        m_newPrButton->setObjectName(QStringLiteral("crNewPr"));
        connect(m_newPrButton, &QPushButton::clicked, this, [this] { _newPr(); });
        row->addWidget(m_newPrButton);
    }
    m_refreshButton = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, tr_("os_refresh"), 20, m_header);
    m_refreshButton->setObjectName(QStringLiteral("crRefresh"));
    connect(m_refreshButton, &QPushButton::clicked, this, [this] {
        if (m_s.mode == CodeReviewMode::inbox) _loadInbox();
        else _loadPrs();
    });
    row->addWidget(m_refreshButton);
    m_headerSlot->addWidget(m_header);
}

void CodeReviewScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_autoPicked) return;
    m_autoPicked = true;
    // After the first frame, as the user sees the screen.
    auto started = async::startedPromise();
    m_startup = started->future();
    QTimer::singleShot(0, this, [this, started] { async::ended(_autoPickAccount()).then([started] { started->finish(); }); });
}

void CodeReviewScreen::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_dark)) buildUi();
}

void CodeReviewScreen::_toast(const QString &message, bool error) {
    FloatingMessage::show(this, message, kToastMs, error ? std::optional<QColor>(AppTheme::colors().error) : std::nullopt, std::nullopt,
                          std::nullopt, kToastWidth);
}

// ---- accounts, repositories and lists ----

QFuture<void> CodeReviewScreen::_autoPickAccount() {
    return after(m_accounts.load(), [this]() -> QFuture<void> {
        const QList<GitAccount> accounts = m_accounts.accounts();
        if (accounts.isEmpty()) return async::ready();
        return _selectAccount(accounts.first());
    }, [](const QString &) {});
}

void CodeReviewScreen::dropOpenedPr() {
    m_s.pr.reset();
    m_s.files.clear();
    ++m_prTicket;
}

QFuture<void> CodeReviewScreen::_selectAccount(const GitAccount &account) {
    const int ticket = ++m_accountTicket;
    ++m_listTicket;
    m_s.account = account;
    m_s.repos.clear();
    m_s.prs.clear();
    m_s.repo.reset();
    dropOpenedPr();
    m_s.listError.clear();
    m_s.listLoading = true;
    refresh(Header | List | Right);
    auto failed = [this, ticket](const QString &message) {
        if (ticket != m_accountTicket) return;
        m_s.listLoading = false;
        m_s.listError = message;
        refresh(List);
    };
    return after(GitApiService::validate(account), [this, ticket, account, failed](const QString &login) -> QFuture<void> {
        if (ticket != m_accountTicket) return async::ready();
        m_s.login = login;
        return after(GitApiService::listRepos(account), [this, ticket](const HostedList<GitRepo> &repos) -> QFuture<void> {
            if (ticket != m_accountTicket) return async::ready();
            m_s.repos = repos;
            noteCut(repos);
            m_s.listLoading = false;
            refresh(Header | List);
            if (m_s.mode == CodeReviewMode::inbox) return _loadInbox();
            if (!repos.isEmpty()) return _selectRepo(repos.first());
            return async::ready();
        }, failed);
    }, failed);
}

QFuture<void> CodeReviewScreen::_selectRepo(const GitRepo &repo) {
    m_s.repo = repo;
    m_s.mode = CodeReviewMode::repo;
    dropOpenedPr();
    refresh(Header | List | Right);
    return _loadPrs();
}

QFuture<void> CodeReviewScreen::_loadPrs() {
    if (!m_s.account || !m_s.repo) return async::ready();
    const int ticket = ++m_listTicket;
    m_s.mode = CodeReviewMode::repo;
    m_s.listLoading = true;
    m_s.listError.clear();
    refresh(Header | List);
    return after(GitReviewApi::listPullRequests(*m_s.account, *m_s.repo), [this, ticket](const HostedList<GitPullRequest> &prs) {
        if (ticket != m_listTicket) return;
        m_s.prs = prs;
        noteCut(prs);
        m_s.listLoading = false;
        refresh(List);
        m_ciFill = _fillCiStates(prs);
    }, [this, ticket](const QString &message) {
        if (ticket != m_listTicket) return;
        m_s.listLoading = false;
        m_s.listError = message;
        refresh(List);
    });
}

QFuture<void> CodeReviewScreen::_fillCiStates(const QList<GitPullRequest> &prs) {
    if (!m_s.account || !m_s.repo) return async::ready();
    return fillFrom(prs, 0, m_listTicket, *m_s.account);
}

QFuture<void> CodeReviewScreen::fillFrom(const QList<GitPullRequest> &prs, int index, int listTicket, const GitAccount &account) {
    const int end = std::min(int(prs.size()), CodeReviewRules::kCiFillCount);
    while (index < end && prs[index].ciState != CiState::none) ++index;
    if (index >= end || listTicket != m_listTicket) return async::ready();
    return after(GitReviewApi::ciStateForPr(account, prs[index]), [this, prs, index, listTicket, account](CiState state) -> QFuture<void> {
        if (listTicket != m_listTicket) return async::ready();
        if (state != CiState::none && index < m_s.prs.size()) {
            m_s.prs[index].ciState = state;
            if (m_s.pr && CodeReviewRules::sameRequest(*m_s.pr, m_s.prs[index])) m_s.pr->ciState = state;
            m_list->refreshDots();
        }
        return fillFrom(prs, index + 1, listTicket, account);
    }, [](const QString &) {});
}

QFuture<void> CodeReviewScreen::_loadInbox() {
    if (!m_s.account) return async::ready();
    const int ticket = ++m_listTicket;
    m_s.mode = CodeReviewMode::inbox;
    m_s.listLoading = true;
    m_s.listError.clear();
    dropOpenedPr();
    refresh(Header | List | Right);
    return after(GitReviewApi::listReviewInbox(*m_s.account, m_s.login), [this, ticket](const HostedList<GitPullRequest> &prs) {
        if (ticket != m_listTicket) return;
        m_s.prs = prs;
        noteCut(prs);
        m_s.listLoading = false;
        refresh(List);
    }, [this, ticket](const QString &message) {
        if (ticket != m_listTicket) return;
        m_s.listLoading = false;
        m_s.listError = message;
        refresh(List);
    });
}

void CodeReviewScreen::chooseMode(CodeReviewMode mode) {
    if (mode == CodeReviewMode::inbox) _loadInbox();
    else _loadPrs();
}

// ---- the opened pull request ----

QFuture<void> CodeReviewScreen::_openPr(const GitPullRequest &pr) {
    const int ticket = ++m_prTicket;
    ++m_runTicket;
    ++m_logTicket;
    m_s.pr = pr;
    m_s.files.clear();
    m_s.comments.clear();
    m_s.runs.clear();
    m_s.jobs.clear();
    m_s.runId.clear();
    m_s.jobLog.clear();
    m_s.aiReview.clear();
    m_s.collapsed.clear();
    m_s.detailLoading = true;
    m_s.tabIndex = 0;
    refresh(List | Right);
    m_detail->showRequest();
    if (!m_s.account) return async::ready();
    return after(GitReviewApi::listFiles(*m_s.account, pr), [this, ticket](const HostedList<GitPrFile> &files) {
        if (!prCurrent(ticket)) return;
        m_s.files = files;
        noteCut(files);
        m_s.detailLoading = false;
        m_s.collapsed = CodeReviewRules::foldedPaths(files);
        m_detail->refreshTabs();
        m_detail->refreshFiles();
        m_detail->refreshCi();
    }, [this, ticket](const QString &message) {
        if (!prCurrent(ticket)) return;
        m_s.detailLoading = false;
        m_s.listError = message;
        refresh(List);
        m_detail->refreshTabs();
        m_detail->refreshFiles();
        m_detail->refreshCi();
    });
}

void CodeReviewScreen::chooseTab(int index) {
    m_s.tabIndex = index;
    m_detail->refreshTabs();
    if (index == 1 && m_s.runs.isEmpty()) _loadCi();
    else if (index == 2) _loadComments();
}

void CodeReviewScreen::toggleFold(const QString &path) {
    if (!m_s.collapsed.remove(path)) m_s.collapsed.insert(path);
    m_detail->refreshFold(path);
}

void CodeReviewScreen::openInBrowser() {
    if (!m_s.pr) return;
    const std::optional<QUrl> url = CodeReviewRules::browserUrl(m_s.pr->webUrl);
    if (!url) return;
    try {
        UrlLauncher::open(*url);
    } catch (const AppException &e) {
        _toast(e.message(), true);
    }
}

QFuture<void> CodeReviewScreen::_aiReviewDiff() {
    if (m_s.files.isEmpty()) return async::ready();
    const AiProviderConfig config = stores<AiAssistantProvider>().activeConfig();
    m_s.aiBusy = true;
    m_s.aiReview.clear();
    m_detail->refreshHeader();
    m_detail->refreshAiBox();
    const int ticket = m_prTicket;
    const QString message = CodeReviewRules::aiUserMessage(m_s.pr ? m_s.pr->title : QString(), CodeReviewRules::aiDiffText(m_s.files));
    return after(AiService::sendMessage(config, {AiMessage::user(message)}, CodeReviewRules::aiSystemPrompt()),
                 [this, ticket](const QString &answer) {
                     m_s.aiBusy = false;
                     if (prCurrent(ticket)) m_s.aiReview = answer.trimmed();
                     m_detail->refreshHeader();
                     m_detail->refreshAiBox();
                 },
                 [this, ticket](const QString &error) {
                     m_s.aiBusy = false;
                     if (prCurrent(ticket)) m_s.aiReview.clear();
                     m_detail->refreshHeader();
                     m_detail->refreshAiBox();
                     _toast(QStringLiteral("AI gagal: ") + error, true);
                 });
}

void CodeReviewScreen::closeAiReview() {
    m_s.aiReview.clear();
    m_detail->refreshAiBox();
}

void CodeReviewScreen::useAiReviewAsComment() {
    m_commentInput->setPlainText(m_s.aiReview);
    m_s.tabIndex = 2;
    m_detail->refreshTabs();
    _loadComments();
}

QFuture<void> CodeReviewScreen::_loadComments() {
    if (!m_s.pr || !m_s.account || !m_s.comments.isEmpty()) return async::ready();
    const int ticket = m_prTicket;
    return after(GitReviewApi::listComments(*m_s.account, *m_s.pr), [this, ticket](const QList<GitPrComment> &comments) {
        if (!prCurrent(ticket)) return;
        m_s.comments = comments;
        m_detail->refreshComments();
    }, [this, ticket](const QString &message) {
        if (prCurrent(ticket)) _toast(message, true);
    });
}

void CodeReviewScreen::dropSentComment() {
    m_commentInput->clear();
    m_keptComment.clear();
    Preferences::instance().remove(QString::fromLatin1(kCommentDraftKey));
}

QFuture<void> CodeReviewScreen::_sendComment() {
    const QString text = m_commentInput->toPlainText().trimmed();
    if (text.isEmpty() || !m_s.pr || !m_s.account) return async::ready();
    m_s.sending = true;
    m_detail->refreshComments();
    const int ticket = m_prTicket;
    return after(GitReviewApi::comment(*m_s.account, *m_s.pr, text), [this, ticket, text]() -> QFuture<void> {
        m_s.sending = false;
        if (!prCurrent(ticket)) {
            // Sent to the request it was written for; another one is open now.
            if (m_commentInput->toPlainText().trimmed() == text) dropSentComment();
            m_detail->refreshComments();
            _toast(tr_("cr_comment_sent"));
            return async::ready();
        }
        dropSentComment();
        m_s.comments.clear();
        m_detail->refreshComments();
        return after(_loadComments(), [this] { _toast(tr_("cr_comment_sent")); }, [](const QString &) {});
    }, [this](const QString &message) {
        m_s.sending = false;
        m_detail->refreshComments();
        _toast(message, true);
    });
}

GitRepo CodeReviewScreen::prRepo() const {
    GitRepo repo;
    if (!m_s.pr) return repo;
    repo.fullName = m_s.pr->repoFullName;
    repo.id = m_s.pr->projectId;
    return repo;
}

QFuture<void> CodeReviewScreen::_loadCi() {
    if (!m_s.pr || !m_s.account) return async::ready();
    m_s.detailLoading = true;
    m_detail->refreshTabs();
    m_detail->refreshCi();
    const int ticket = m_prTicket;
    return after(GitReviewApi::ciRuns(*m_s.account, prRepo(), m_s.pr->sourceBranch), [this, ticket](const QList<GitCiRun> &runs) -> QFuture<void> {
        if (!prCurrent(ticket)) return async::ready();
        m_s.runs = runs;
        m_s.detailLoading = false;
        m_detail->refreshTabs();
        m_detail->refreshCi();
        if (!runs.isEmpty()) return _openRun(runs.first());
        return async::ready();
    }, [this, ticket](const QString &message) {
        if (!prCurrent(ticket)) return;
        m_s.detailLoading = false;
        m_detail->refreshTabs();
        m_detail->refreshCi();
        _toast(message, true);
    });
}

QFuture<void> CodeReviewScreen::_openRun(const GitCiRun &run) {
    if (!m_s.pr || !m_s.account) return async::ready();
    const int ticket = m_prTicket;
    const int runTicket = ++m_runTicket;
    ++m_logTicket;
    m_s.runId = run.id;
    m_s.jobs.clear();
    m_s.jobLog.clear();
    m_detail->refreshCi();
    return after(GitReviewApi::ciJobs(*m_s.account, prRepo(), run.id), [this, ticket, runTicket](const QList<GitCiJob> &jobs) -> QFuture<void> {
        if (!prCurrent(ticket) || runTicket != m_runTicket) return async::ready();
        m_s.jobs = jobs;
        m_detail->refreshCi();
        for (const GitCiJob &job : jobs)
            if (job.state == CiState::failed) return _openJobLog(job);
        return async::ready();
    }, [this, ticket, runTicket](const QString &message) {
        if (prCurrent(ticket) && runTicket == m_runTicket) _toast(message, true);
    });
}

QFuture<void> CodeReviewScreen::_openJobLog(const GitCiJob &job) {
    if (!m_s.pr || !m_s.account) return async::ready();
    const int ticket = m_prTicket;
    const int logTicket = ++m_logTicket;
    m_s.jobLog = QStringLiteral("…");
    m_detail->refreshCi();
    auto current = [this, ticket, logTicket] { return prCurrent(ticket) && logTicket == m_logTicket; };
    return after(GitReviewApi::jobLog(*m_s.account, prRepo(), job.id), [this, current](const QString &log) {
        if (!current()) return;
        m_s.jobLog = CodeReviewRules::cutLog(log);
        m_detail->refreshCi();
    }, [this, current](const QString &message) {
        if (!current()) return;
        m_s.jobLog = message;
        m_detail->refreshCi();
    });
}

QFuture<void> CodeReviewScreen::_merge() {
    if (!m_s.pr || !m_s.account) return async::ready();
    const GitPullRequest pr = *m_s.pr;
    const GitAccount account = *m_s.account;
    auto *dialog = new MergeMethodDialog(this, pr.number, pr.ciState == CiState::failed);
    m_mergeDialog = dialog;
    return after(dialog->result(), [this, pr, account](const std::optional<QString> &method) -> QFuture<void> {
        if (!method) return async::ready();
        return after(GitReviewApi::merge(account, pr, *method), [this]() -> QFuture<void> {
            _toast(tr_("cr_merged"));
            return _loadPrs();
        }, [this](const QString &message) { _toast(message, true); });
    }, [](const QString &) {});
}

// ---- new pull request ----

QFuture<void> CodeReviewScreen::_newPr() {
    if (!m_s.account || !m_s.repo) return async::ready();
    const GitAccount account = *m_s.account;
    const GitRepo repo = *m_s.repo;
    const int ticket = m_accountTicket;
    return after(GitApiService::listBranches(account, repo), [this, account, repo, ticket](const QStringList &branches) -> QFuture<void> {
        if (ticket != m_accountTicket || !m_s.repo || *m_s.repo != repo) return async::ready();
        auto *dialog = new NewPrDialog(this, account, repo, branches);
        m_newPrDialog = dialog;
        return after(dialog->result(), [this](const std::optional<GitPullRequest> &created) -> QFuture<void> {
            if (!created) return async::ready();
            const GitPullRequest pr = *created;
            return after(_loadPrs(), [this, pr]() -> QFuture<void> { return _openPr(pr); }, [](const QString &) {});
        }, [](const QString &) {});
    }, [this](const QString &message) { _toast(message, true); });
}

WF_TOOL_SCREEN(code_review, [](const ToolScreenContext &) -> QWidget * { return new CodeReviewScreen; });
