#include "presentation/screens/code_review/code_review_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/git_hosting/git_review_api.h"
#include "presentation/screens/code_review/code_review_look.h"
#include "presentation/screens/code_review/code_review_rules.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

using AppTheme::css;
using CodeReviewLook::px;

namespace {

constexpr int kContentWidth = 520;
constexpr int kMargin = 24;
constexpr int kBodyLines = 4;

QString fieldStyle(const char *type) {
    const auto &c = AppTheme::colors();
    return QStringLiteral("%1 { border: 1px solid %2; border-radius: 8px; padding: 6px 8px; background: %3; color: %4; }"
                          "%1:focus { border-color: %5; }")
        .arg(QLatin1String(type), css(c.outline), css(c.surface), css(c.onSurface), css(c.primary));
}

QLabel *caption(const QString &text, QWidget *parent) {
    return Kit::label(text, AppTheme::colors().onSurfaceVariant, px(12), QFont::DemiBold, parent);
}

QLabel *dialogTitle(const QString &text, QWidget *parent) {
    auto *title = Kit::label(text, AppTheme::colors().onSurface, Kit::labelFont(px(20), QFont::Bold), parent);
    title->setObjectName(QStringLiteral("crDialogTitle"));
    return title;
}

} // namespace

// ---- new pull request ----

NewPrDialog::NewPrDialog(QWidget *host, GitAccount account, GitRepo repo, QStringList branches)
    : OverlayPanel(host, Placement::centred, QSize(kContentWidth + 2 * kMargin, 720), 0.5, 24), m_account(std::move(account)),
      m_repo(std::move(repo)), m_branches(std::move(branches)), m_title(new QLineEdit), m_body(new QPlainTextEdit),
      m_draft(new ToggleSwitch(false)) {
    setObjectName(QStringLiteral("crNewPrDialog"));
    const auto &c = AppTheme::colors();
    const CodeReviewRules::BranchChoice start = CodeReviewRules::newPrDefaults(m_repo.defaultBranch, m_branches);
    m_source = start.source;
    m_target = start.target;

    auto *box = new QVBoxLayout;
    box->setContentsMargins(kMargin, 22, kMargin, 16);
    box->setSpacing(8);
    box->addWidget(dialogTitle(tr_("cr_new_pr"), body()));
    box->addSpacing(6);

    box->addWidget(caption(tr_("cr_pr_title"), body()));
    m_title->setObjectName(QStringLiteral("crPrTitle"));
    m_title->setStyleSheet(fieldStyle("QLineEdit"));
    box->addWidget(m_title);

    auto *branchRow = new QHBoxLayout;
    branchRow->setSpacing(10);
    auto *sourceCol = new QVBoxLayout;
    sourceCol->setSpacing(4);
    sourceCol->addWidget(caption(tr_("cr_pr_source"), body()));
    m_sourceBox = branchPicker(&m_source);
    m_sourceBox->setObjectName(QStringLiteral("crPrSource"));
    sourceCol->addWidget(m_sourceBox);
    auto *targetCol = new QVBoxLayout;
    targetCol->setSpacing(4);
    targetCol->addWidget(caption(tr_("cr_pr_target"), body()));
    m_targetBox = branchPicker(&m_target);
    m_targetBox->setObjectName(QStringLiteral("crPrTarget"));
    targetCol->addWidget(m_targetBox);
    branchRow->addLayout(sourceCol, 1);
    branchRow->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward"), c.onSurfaceVariant, 18, body()), 0, Qt::AlignBottom);
    branchRow->addLayout(targetCol, 1);
    box->addSpacing(4);
    box->addLayout(branchRow);

    box->addSpacing(4);
    box->addWidget(caption(tr_("cr_pr_body"), body()));
    m_body->setObjectName(QStringLiteral("crPrBody"));
    m_body->setStyleSheet(fieldStyle("QPlainTextEdit"));
    m_body->setTabChangesFocus(true);
    m_body->setFixedHeight(kBodyLines * m_body->fontMetrics().lineSpacing() + int(2 * m_body->document()->documentMargin()) + 16);
    box->addWidget(m_body);

    auto *draftRow = new QHBoxLayout;
    draftRow->setSpacing(10);
    m_draft->setObjectName(QStringLiteral("crPrDraft"));
    draftRow->addWidget(m_draft);
    draftRow->addWidget(Kit::label(tr_("cr_pr_draft"), c.onSurface, px(13), QFont::Normal, body()));
    draftRow->addStretch(1);
    box->addSpacing(4);
    box->addLayout(draftRow);

    m_error = Kit::paragraph(QString(), c.error, px(12), QFont::Normal, body());
    m_error->setObjectName(QStringLiteral("crPrError"));
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    box->addWidget(m_error);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = Kit::textButton(tr_("btn_cancel"), body());
    m_cancel->setObjectName(QStringLiteral("crPrCancel"));
    actions->addWidget(m_cancel);
    m_create = Kit::filledButton(c.primary, QString(), QString(), body());
    m_create->setObjectName(QStringLiteral("crPrCreate"));
    auto *createRow = new QHBoxLayout(m_create);
    createRow->setContentsMargins(18, 0, 18, 0);
    m_createText = Kit::label(tr_("cr_create"), c.onPrimary, Kit::labelFont(px(13), QFont::DemiBold), m_create);
    m_createText->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner = new BusySpinner(14, c.onPrimary, m_create);
    m_spinner->setObjectName(QStringLiteral("crPrSpinner"));
    m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    createRow->addWidget(m_createText, 0, Qt::AlignCenter);
    createRow->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_create->setMinimumSize(std::max(84, m_createText->sizeHint().width() + 36), 36);
    actions->addWidget(m_create);
    box->addSpacing(6);
    box->addLayout(actions);
    bodyLayout()->addLayout(box);
    setFitContent(true);
    // Enter belongs to the fields (the description takes line breaks).
    setEnterConfirms(false);

    connect(m_cancel, &QPushButton::clicked, this, &NewPrDialog::cancel);
    connect(m_create, &QPushButton::clicked, this, &NewPrDialog::create);
    // Typed work is not dropped by a stray Escape or click beside the panel.
    connect(m_title, &QLineEdit::textEdited, this, [this] { setDismissible(false); });
    connect(m_body, &QPlainTextEdit::textChanged, this, [this] { setDismissible(false); });
    connect(m_title, &QLineEdit::returnPressed, this, &NewPrDialog::create);
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    refresh();
    open();
    m_title->setFocus();
}

QComboBox *NewPrDialog::branchPicker(QString *value) {
    auto *box = new QComboBox(body());
    box->setStyleSheet(fieldStyle("QComboBox"));
    box->setMinimumWidth(0);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    box->addItems(m_branches);
    // An empty value, or one the list lacks (a default branch past the first page), shows none.
    box->setCurrentIndex(int(m_branches.indexOf(*value)));
    connect(box, &QComboBox::activated, this, [this, box, value](int index) {
        *value = index >= 0 ? box->itemText(index) : QString();
        refresh();
    });
    return box;
}

void NewPrDialog::refresh() {
    m_error->setText(m_errorText);
    m_error->setVisible(!m_errorText.isEmpty());
    m_create->setEnabled(!m_busy);
    m_createText->setVisible(!m_busy);
    m_spinner->setVisible(m_busy);
}

void NewPrDialog::create() { (void)send(); }

QFuture<bool> NewPrDialog::send() {
    if (m_busy) return m_sending;
    if (!CodeReviewRules::newPrValid(m_title->text(), m_source, m_target)) {
        m_errorText = tr_("cr_pr_invalid");
        refresh();
        return async::ready(false);
    }
    m_busy = true;
    m_errorText.clear();
    refresh();
    const GitNewPullRequest request{m_title->text().trimmed(), m_source, m_target, m_body->toPlainText().trimmed(), m_draft->isChecked()};
    const QFuture<GitPullRequest> created = GitReviewApi::createPullRequest(m_account, m_repo, request);
    const QPointer<NewPrDialog> self(this);
    m_sending = async::ended(created).then(qApp, [self, created] {
        const auto error = async::errorOf(created);
        const bool ok = !error && created.resultCount() > 0;
        if (!self) return ok;
        if (ok) {
            self->m_out.settle(created.result());
            self->close();
            return true;
        }
        self->m_busy = false;
        self->m_errorText = error ? displayMessage(error) : QStringLiteral("cancelled");
        self->refresh();
        return false;
    });
    return m_sending;
}

void NewPrDialog::cancel() {
    // While creating, Cancel leaves at once; the late answer is dropped.
    if (m_busy) {
        close();
        return;
    }
    Unsaved::leaveAsking(this, [this] { close(); });
}

bool NewPrDialog::hasUnsavedChanges() const {
    if (m_out.settled()) return false;
    const QString title = m_title->text(), body = m_body->toPlainText();
    return (!title.trimmed().isEmpty() || !body.trimmed().isEmpty()) && (title != m_keptTitle || body != m_keptBody);
}

QString NewPrDialog::unsavedSummary() const { return tr_("unsaved_new_pull_request") + QStringLiteral(": ") + m_title->text().trimmed(); }

void NewPrDialog::discardUnsavedChanges() {
    m_keptTitle = m_title->text();
    m_keptBody = m_body->toPlainText();
}

// ---- merge method ----

MergeMethodDialog::MergeMethodDialog(QWidget *host, int number, bool ciFailed)
    : OverlayPanel(host, Placement::centred, QSize(380, 420), 0.5, 24) {
    setObjectName(QStringLiteral("crMergeDialog"));
    const auto &c = AppTheme::colors();
    auto *box = new QVBoxLayout;
    box->setContentsMargins(kMargin, 22, kMargin, 16);
    box->setSpacing(6);
    box->addWidget(dialogTitle(tr_("cr_merge") + QStringLiteral(" #") + QString::number(number), body()));
    box->addSpacing(6);
    if (ciFailed) {
        m_warning = Kit::paragraph(tr_("cr_merge_ci_warn"), c.error, px(12), QFont::Normal, body());
        m_warning->setObjectName(QStringLiteral("crMergeWarning"));
        box->addWidget(m_warning);
        box->addSpacing(4);
    }
    for (const QString &method : CodeReviewRules::mergeMethods()) {
        auto *option = new QPushButton(method, body());
        option->setObjectName(QStringLiteral("crMergeMethod"));
        option->setCursor(Qt::PointingHandCursor);
        option->setFont(Kit::bodyFont(px(14)));
        option->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none; border-radius: 8px; "
                                             "background: transparent; color: %1; } QPushButton:hover { background: %2; }")
                                  .arg(css(c.onSurface), css(AppTheme::withOpacity(c.onSurface, 0.06))));
        connect(option, &QPushButton::clicked, this, [this, method] {
            m_out.settle(method);
            close();
        });
        box->addWidget(option);
        m_methods << option;
    }
    bodyLayout()->addLayout(box);
    setFitContent(true);
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    open();
}
