#include "presentation/screens/git_client/git_client_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

using GitDialogParts::accent;

using GitDialogParts::dialogBody;
using GitDialogParts::fieldStyle;
using GitDialogParts::holdText;
using GitDialogParts::footerRow;
using GitDialogParts::makeCancel;
using GitDialogParts::okButton;
using GitDialogParts::smallCaption;

} // namespace

// ---- prompt ----

GitPromptDialog::GitPromptDialog(QWidget *host, const QString &title, const QString &label, const QString &hint)
    : GitDialogPanel(host, QSize(460, 220), 24, QStringLiteral("gitPromptDialog")) {
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(20, 18, 20, 0);
    col->setSpacing(10);
    col->addWidget(Kit::label(title, AppTheme::colors().onSurface, Kit::TextSize(16), QFont::Bold, w));
    col->addWidget(smallCaption(label, w));
    m_field = new QLineEdit(w);
    m_field->setObjectName(QStringLiteral("gitPromptField"));
    m_field->setPlaceholderText(hint);
    m_field->setStyleSheet(fieldStyle());
    col->addWidget(m_field);
    col->addStretch(1);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    auto *ok = okButton(QString(), QStringLiteral("OK"), w);
    row->addWidget(cancel);
    row->addWidget(ok);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    m_field->setFocus();
}

void GitPromptDialog::accept() {
    if (m_out.settled()) return; // Enter reaches both the field and the default button
    m_out.settle(m_field->text());
    close();
}

// ---- compare ----

GitCompareDialog::GitCompareDialog(QWidget *host, const QStringList &refs, const GitRules::CompareStart &start)
    : GitDialogPanel(host, QSize(560, 240), 24, QStringLiteral("gitCompareDialog")) {
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(GitDialogParts::header(this, QStringLiteral("compare_arrows"), QStringLiteral("Compare"), QString(), w));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(16, 16, 16, 8);
    row->setSpacing(10);
    const auto dropdown = [&](const QString &label, const QString &initial, QComboBox *&box) {
        auto *holder = new QWidget(w);
        auto *v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(4);
        v->addWidget(smallCaption(label, holder));
        box = new QComboBox(holder);
        box->addItems(refs);
        box->setCurrentText(initial);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(10);
        v->addWidget(box);
        return holder;
    };
    row->addWidget(dropdown(QStringLiteral("Base"), start.base, m_base), 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("arrow_forward"), AppTheme::colors().onSurfaceVariant, 18, w), 0,
                   Qt::AlignBottom);
    row->addWidget(dropdown(QStringLiteral("Compare"), start.compare, m_compare), 1);
    m_base->setObjectName(QStringLiteral("gitCompareBase"));
    m_compare->setObjectName(QStringLiteral("gitCompareCompare"));
    col->addLayout(row);
    col->addStretch(1);
    auto *foot = footerRow(col);
    foot->addStretch(1);
    auto *close = Kit::textButton(tr_("gitc_close"), w);
    close->setObjectName(QStringLiteral("gitDialogCancel"));
    auto *go = okButton(QStringLiteral("difference"), tr_("gitc_compare"), w);
    foot->addWidget(close);
    foot->addWidget(go);
    setFitContent(true);
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    connect(go, &QPushButton::clicked, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

void GitCompareDialog::accept() {
    m_out.settle(GitRules::CompareStart{m_base->currentText(), m_compare->currentText()});
    close();
}

// ---- interactive rebase ----

GitRebaseDialog::GitRebaseDialog(QWidget *host, const QList<RebaseItem> &items)
    : GitDialogPanel(host, QSize(680, 600), 24, QStringLiteral("gitRebaseDialog")), m_items(items) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(GitDialogParts::header(this, QStringLiteral("account_tree"), QStringLiteral("Interactive Rebase"),
                                          trCount_(items.size(), "gitc_commits_newest_oldest"), w));
    auto *scroll = new QScrollArea(w);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_column = new GitReorderColumn(scroll);
    m_column->setObjectName(QStringLiteral("gitRebaseRows"));
    scroll->setWidget(m_column);
    col->addWidget(scroll, 1);
    auto *foot = footerRow(col);
    foot->addWidget(Kit::iconLabel(QStringLiteral("info"), c.onSurfaceVariant, 14, w));
    auto *help = new ElidedLabel(tr_("gitc_rebase_help"), w);
    help->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
    foot->addWidget(help, 1);
    auto *cancel = makeCancel(w);
    auto *run = okButton(QStringLiteral("play_arrow"), tr_("gitc_run_rebase"), w);
    foot->addWidget(cancel);
    foot->addWidget(run);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(run, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_column, &GitReorderColumn::moved, this, &GitRebaseDialog::move);
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    rebuildRows();
}

void GitRebaseDialog::setAction(int row, RebaseAction action) {
    if (row < 0 || row >= m_items.size()) return;
    m_items[row].action = action;
    rebuildRows();
}

void GitRebaseDialog::move(int from, int to) {
    GitRules::reorder(m_items, from, to);
    rebuildRows();
}

QLabel *GitRebaseDialog::subjectOf(int row) const {
    QWidget *r = m_column->rowAt(row);
    return r ? r->findChild<QLabel *>(QStringLiteral("gitRebaseSubject")) : nullptr;
}

void GitRebaseDialog::rebuildRows() {
    const auto &c = AppTheme::colors();
    m_column->clear();
    for (int i = 0; i < m_items.size(); ++i) {
        const RebaseItem &item = m_items[i];
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("gitRebaseRow_") + item.sha);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(12, 4, 14, 4);
        h->setSpacing(8);
        auto *handle = Kit::iconLabel(QStringLiteral("drag_indicator"), c.onSurfaceVariant, 18, row);
        m_column->grabHandle(handle, i);
        h->addWidget(handle);
        auto *picker = new QComboBox(row);
        picker->setObjectName(QStringLiteral("gitRebaseAction"));
        for (RebaseAction a : GitRules::allActions()) picker->addItem(GitRules::label(a), int(a));
        picker->setCurrentIndex(int(item.action));
        picker->setStyleSheet(QStringLiteral("QComboBox { color: %1; font-weight: bold; }").arg(AppTheme::css(GitRules::color(item.action))));
        picker->setFixedWidth(96);
        connect(picker, &QComboBox::activated, this, [this, i, picker](int index) {
            if (index >= 0) setAction(i, RebaseAction(picker->itemData(index).toInt()));
        });
        h->addWidget(picker);
        auto *bar = new QWidget(row);
        bar->setFixedSize(3, 22);
        bar->setAttribute(Qt::WA_StyledBackground);
        bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 1px;").arg(AppTheme::css(GitRules::color(item.action))));
        h->addWidget(bar);
        auto *subject = new ElidedLabel(item.subject, row);
        subject->setObjectName(QStringLiteral("gitRebaseSubject"));
        QFont f = subject->font();
        f.setStrikeOut(item.action == RebaseAction::drop);
        subject->setFont(f);
        subject->setStyleSheet(QStringLiteral("color: %1;").arg(
            AppTheme::css(item.action == RebaseAction::drop ? c.onSurfaceVariant : c.onSurface)));
        h->addWidget(subject, 1);
        auto *sha = Kit::label(item.sha.left(7), c.onSurfaceVariant, AppTheme::monospaceFont(9), row);
        h->addWidget(sha);
        m_column->addRow(row);
    }
}

void GitRebaseDialog::accept() {
    m_out.settle(m_items);
    close();
}

// ---- inline edit ----

GitInlineEditDialog::GitInlineEditDialog(QWidget *host, const QString &path, const QString &text, const QString &language,
                                         bool isDark, Save onSave)
    : GitDialogPanel(host, QSize(960, 640), 28, QStringLiteral("gitInlineEditDialog")),
      m_c(new CodeTextController(text, this)), m_scroll(new CodeScrollController(this)), m_onSave(std::move(onSave)),
      m_path(path), m_saved(text) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(16, 10, 8, 10);
    head->setSpacing(10);
    head->addWidget(Kit::iconLabel(QStringLiteral("edit"), accent(), 17, w));
    auto *title = new ElidedLabel(path, w);
    QFont mono = AppTheme::monospaceFont(9.5);
    mono.setBold(true);
    title->setFont(mono);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    head->addWidget(title, 1);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, QString(), 18, w);
    close->setObjectName(QStringLiteral("gitDialogClose"));
    head->addWidget(close);
    col->addLayout(head);
    SyntaxCodeEditor::Params params;
    params.controller = m_c;
    params.language = language;
    params.isDark = isDark;
    params.accentColor = accent();
    params.scrollController = m_scroll;
    // The undo history is the editor's own document history.
    m_editor = new SyntaxCodeEditor(params, w);
    m_editor->setObjectName(QStringLiteral("gitInlineEditor"));
    col->addWidget(m_editor, 1);
    auto *foot = footerRow(col);
    foot->addWidget(Kit::label(language, c.onSurfaceVariant, AppTheme::monospaceFont(8.5), w));
    foot->addStretch(1);
    m_cancel = makeCancel(w);
    m_save = okButton(QStringLiteral("save"), tr_("gitc_save"), w);
    m_spinner = new BusySpinner(14, Qt::white, m_save);
    m_spinner->move(10, 9);
    m_spinner->hide();
    foot->addWidget(m_cancel);
    foot->addWidget(m_save);
    setEnterConfirms(false); // Enter belongs to the editor
    connect(close, &QPushButton::clicked, this, [this] { leave(std::nullopt); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { leave(false); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    // Typed work is not dropped by a stray Escape or click beside the panel.
    connect(m_c, &CodeTextController::changed, this, [this] { setDismissible(false); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

GitInlineEditDialog::~GitInlineEditDialog() = default;

void GitInlineEditDialog::setSaving(bool on) {
    m_saving = on;
    m_save->setEnabled(!on);
    m_cancel->setEnabled(!on);
    Kit::setButtonIcon(m_save, on ? QString() : QStringLiteral("save"), Qt::white);
    m_spinner->setVisible(on);
}

void GitInlineEditDialog::save() { (void)write(); }

QFuture<bool> GitInlineEditDialog::write() {
    if (m_saving || !m_onSave) return async::ready(false);
    setSaving(true);
    const QString text = m_c->text();
    QFuture<bool> answer = m_onSave(text);
    const QPointer<GitInlineEditDialog> self(this);
    return async::ended(answer).then(qApp, [self, answer, text] {
        const bool ok = !answer.isCanceled() && !async::errorOf(answer) && answer.result();
        if (!self) return ok;
        if (ok) {
            self->m_saved = text;
            self->m_out.settle(true);
            self->close();
            return true;
        }
        self->setSaving(false);
        return false;
    });
}

bool GitInlineEditDialog::hasUnsavedChanges() const { return m_c->text() != m_saved; }

void GitInlineEditDialog::discardUnsavedChanges() { m_saved = m_c->text(); }

void GitInlineEditDialog::leave(std::optional<bool> outcome) {
    Unsaved::leaveAsking(this, [this, outcome] {
        m_out.settle(outcome);
        close();
    });
}

// ---- commit message ----

GitCommitMsgDialog::GitCommitMsgDialog(QWidget *host, const QString &title, const QString &message, GitWriteText write)
    : GitDialogPanel(host, QSize(568, 340), 24, QStringLiteral("gitCommitMsgDialog")) {
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 20, 24, 0);
    col->setSpacing(12);
    col->addWidget(Kit::label(title, AppTheme::colors().onSurface, Kit::TextSize(16), QFont::Bold, w));
    m_field = new QPlainTextEdit(w);
    m_field->setObjectName(QStringLiteral("gitCommitMsgField"));
    m_field->setPlainText(message);
    QFont f = m_field->font();
    f.setPixelSize(13);
    m_field->setFont(f);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { %1 }").arg(fieldStyle()));
    m_field->setFixedWidth(520);
    const int line = QFontMetrics(f).lineSpacing();
    m_field->setMinimumHeight(3 * line + 20);
    m_field->setMaximumHeight(10 * line + 20);
    col->addWidget(m_field);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    auto *ok = okButton(QString(), QStringLiteral("OK"), w);
    row->addWidget(cancel);
    row->addWidget(ok);
    setEnterConfirms(false); // Enter makes a new line
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { setDismissible(false); });
    m_hold = holdText(this, [this] { return m_field->toPlainText(); }, std::move(write), m_out, tr_("unsaved_reword_message"), ok);
    m_field->setFocus();
}

void GitCommitMsgDialog::accept() { m_hold.saveText(); }

// ---- push branch ----

GitPushBranchDialog::GitPushBranchDialog(QWidget *host, const QString &branch, const QStringList &remotes,
                                         const QStringList &remoteBranches)
    : GitDialogPanel(host, QSize(488, 600), 24, QStringLiteral("gitPushBranchDialog")), m_remotes(remotes),
      m_remoteBranches(remoteBranches), m_remote(GitRules::initialRemote(remotes)) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 20, 24, 0);
    col->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("arrow_upward"), accent(), 18, w));
    title->addWidget(Kit::label(tr_("gitc_push_branch_title") + QStringLiteral(" `") + branch + u'`', c.onSurface,
                                Kit::TextSize(16), QFont::Bold, w),
                     1);
    col->addLayout(title);
    auto *content = new QWidget(w);
    content->setFixedSize(440, 460);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *remoteRow = new QHBoxLayout;
    remoteRow->addWidget(Kit::label(tr_("gitc_remote") + QStringLiteral(":  "), c.onSurface, Kit::TextSize(13), QFont::Normal,
                                    content));
    m_remoteBox = new QComboBox(content);
    m_remoteBox->setObjectName(QStringLiteral("gitPushRemote"));
    m_remoteBox->addItems(remotes);
    m_remoteBox->setCurrentText(m_remote);
    remoteRow->addWidget(m_remoteBox, 1);
    v->addLayout(remoteRow);
    v->addWidget(smallCaption(tr_("gitc_target_branch"), content));
    m_target = new QLineEdit(branch, content);
    m_target->setObjectName(QStringLiteral("gitPushTarget"));
    m_target->setStyleSheet(fieldStyle());
    v->addWidget(m_target);
    m_filterField = new QLineEdit(content);
    m_filterField->setObjectName(QStringLiteral("gitPushFilter"));
    m_filterField->setPlaceholderText(tr_("gitc_filter_branch"));
    m_filterField->setStyleSheet(fieldStyle());
    v->addWidget(m_filterField);
    auto *scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_listHost = new QWidget(scroll);
    m_list = new QVBoxLayout(m_listHost);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(0);
    scroll->setWidget(m_listHost);
    v->addWidget(scroll, 1);
    m_upstream = new QCheckBox(tr_("gitc_set_upstream"), content);
    m_upstream->setChecked(true);
    v->addWidget(m_upstream);
    m_force = new QCheckBox(tr_("gitc_force_with_lease"), content);
    v->addWidget(m_force);
    auto *forceHint = Kit::label(tr_("gitc_force_hint"), c.onSurfaceVariant, Kit::TextSize(11), QFont::Normal, content);
    forceHint->setWordWrap(true);
    forceHint->setContentsMargins(24, 0, 0, 0);
    v->addWidget(forceHint);
    col->addWidget(content);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    m_push = okButton(QString(), QStringLiteral("Push"), w);
    row->addWidget(cancel);
    row->addWidget(m_push);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_push, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_remoteBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0) setRemote(m_remoteBox->itemText(index));
    });
    connect(m_target, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(m_filterField, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    refresh();
}

void GitPushBranchDialog::setRemote(const QString &remote) {
    if (remote.isEmpty()) return;
    m_remote = remote;
    m_remoteBox->setCurrentText(remote);
    refresh();
}

QStringList GitPushBranchDialog::suggestions() const {
    return GitRules::pushSuggestions(m_remoteBranches, m_remote, m_filterField->text());
}

void GitPushBranchDialog::refresh() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list, Kit::ClearMode::Now);
    const QString target = m_target->text().trimmed();
    const QStringList names = suggestions();
    if (names.isEmpty()) {
        auto *none = Kit::label(tr_("gitc_no_match"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, m_listHost);
        none->setAlignment(Qt::AlignCenter);
        m_list->addWidget(none, 1);
    }
    for (const QString &name : names) {
        const bool chosen = name == target;
        auto *b = new QPushButton(m_listHost);
        b->setObjectName(QStringLiteral("gitPushSuggestion"));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(10, 6, 10, 6);
        h->addWidget(Kit::iconLabel(QStringLiteral("cloud"), c.onSurfaceVariant, 16, b));
        h->addWidget(Kit::label(name, chosen ? accent() : c.onSurface, Kit::TextSize(13), chosen ? QFont::Bold : QFont::Normal, b), 1);
        if (chosen) h->addWidget(Kit::iconLabel(QStringLiteral("check"), accent(), 16, b));
        b->setMinimumHeight(32);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; background: %1; text-align: left; }")
                             .arg(chosen ? AppTheme::css(AppTheme::withOpacity(accent(), 0.12)) : QStringLiteral("transparent")));
        connect(b, &QPushButton::clicked, this, [this, name] { m_target->setText(name); });
        m_list->addWidget(b);
    }
    m_list->addStretch(1);
    m_push->setEnabled(!target.isEmpty());
}

void GitPushBranchDialog::accept() {
    const QString target = m_target->text().trimmed();
    if (target.isEmpty()) return;
    m_out.settle(PushChoice{m_remote, target, m_upstream->isChecked(), m_force->isChecked()});
    close();
}

// ---- menu row ----

GitMenuRow::GitMenuRow(const QString &icon, const QString &label, QWidget *parent) : QWidget(parent) {
    const auto &c = AppTheme::colors();
    auto *h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    h->addWidget(Kit::iconLabel(icon, c.onSurfaceVariant, 16, this));
    h->addWidget(Kit::label(label, c.onSurface, Kit::TextSize(13), QFont::Normal, this));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
}
