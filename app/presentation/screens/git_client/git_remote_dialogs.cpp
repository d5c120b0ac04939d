#include "presentation/screens/git_client/git_remote_dialogs.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/git/git_remote_ops.h"
#include "domain/services/git/git_types.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

using namespace GitDialogParts;

// Secrets show as "•".
QString hiddenFieldStyle() { return fieldStyle() + QStringLiteral(" lineedit-password-character: 8226;"); }

// An icon before a field.
QHBoxLayout *iconField(const QString &icon, QLineEdit *field, QWidget *parent) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(icon, AppTheme::colors().onSurfaceVariant, 18, parent));
    row->addWidget(field, 1);
    return row;
}

QLabel *note(const QString &text, QWidget *parent) {
    auto *l = Kit::label(text, AppTheme::colors().onSurfaceVariant, Kit::TextSize(11), QFont::Normal, parent);
    l->setWordWrap(true);
    return l;
}

QScrollArea *scrollOf(QWidget *parent, QWidget *&host, QVBoxLayout *&layout) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    host = new QWidget(scroll);
    layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    scroll->setWidget(host);
    return scroll;
}


} // namespace

// ---- login ----

GitCredsDialog::GitCredsDialog(QWidget *host, const QString &hostLine)
    : GitDialogPanel(host, QSize(460, 330), 24, QStringLiteral("gitCredsDialog")) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(20, 18, 20, 0);
    col->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("lock_person"), accent(), 20, w));
    title->addWidget(Kit::label(tr_("gitc_login_to_remote"), c.onSurface, Kit::TextSize(16), QFont::Bold, w), 1);
    col->addLayout(title);
    auto *hostLabel = Kit::label(hostLine, c.onSurfaceVariant, AppTheme::monospaceFont(9), w);
    hostLabel->setObjectName(QStringLiteral("gitCredsHost"));
    col->addWidget(hostLabel);
    m_user = new QLineEdit(w);
    m_user->setObjectName(QStringLiteral("gitCredsUser"));
    m_user->setPlaceholderText(QStringLiteral("Username"));
    m_user->setStyleSheet(fieldStyle());
    col->addWidget(smallCaption(QStringLiteral("Username"), w));
    col->addLayout(iconField(QStringLiteral("person"), m_user, w));
    m_pass = new QLineEdit(w);
    m_pass->setObjectName(QStringLiteral("gitCredsPass"));
    m_pass->setEchoMode(QLineEdit::Password);
    m_pass->setStyleSheet(hiddenFieldStyle());
    col->addWidget(smallCaption(QStringLiteral("Password / Personal Access Token"), w));
    col->addLayout(iconField(QStringLiteral("key"), m_pass, w));
    col->addWidget(note(tr_("gitc_pat_note"), w));
    col->addStretch(1);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    auto *login = okButton(QString(), QStringLiteral("Login"), w);
    row->addWidget(cancel);
    row->addWidget(login);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(login, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_pass, &QLineEdit::returnPressed, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    m_user->setFocus();
}

void GitCredsDialog::accept() {
    if (m_out.settled()) return;
    m_out.settle(std::make_pair(m_user->text(), m_pass->text()));
    close();
}

// ---- passphrase ----

GitSecretDialog::GitSecretDialog(QWidget *host, const QString &title, const QString &label)
    : GitDialogPanel(host, QSize(440, 250), 24, QStringLiteral("gitSecretDialog")) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(20, 18, 20, 0);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("key"), accent(), 20, w));
    head->addWidget(Kit::label(title, c.onSurface, Kit::TextSize(16), QFont::Bold, w), 1);
    col->addLayout(head);
    col->addWidget(smallCaption(label, w));
    m_field = new QLineEdit(w);
    m_field->setObjectName(QStringLiteral("gitSecretField"));
    m_field->setEchoMode(QLineEdit::Password);
    m_field->setStyleSheet(hiddenFieldStyle());
    col->addLayout(iconField(QStringLiteral("lock"), m_field, w));
    col->addWidget(note(tr_("gitc_passphrase_saved_note"), w));
    col->addStretch(1);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    auto *go = okButton(QString(), tr_("gitc_continue"), w);
    row->addWidget(cancel);
    row->addWidget(go);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(go, &QPushButton::clicked, this, [this] { accept(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    m_field->setFocus();
}

void GitSecretDialog::accept() {
    if (m_out.settled()) return;
    m_out.settle(m_field->text());
    close();
}

// ---- remotes ----

GitRemotesDialog::GitRemotesDialog(QWidget *host, GitRemoteOps &ops, const QList<GitRemoteRules::Remote> &remotes)
    : GitDialogPanel(host, QSize(560, 420), 24, QStringLiteral("gitRemotesDialog")), m_ops(ops), m_remotes(remotes) {
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header(this, QStringLiteral("cloud"), QStringLiteral("Manage Remotes"), QString(), w));
    auto *scroll = scrollOf(w, m_listHost, m_list);
    m_list->setContentsMargins(12, 8, 12, 8);
    col->addWidget(scroll, 1);
    col->addWidget(Kit::divider(w));
    auto *foot = footerRow(col);
    auto *add = Kit::textButton(tr_("gitc_add_remote"), w);
    add->setObjectName(QStringLiteral("gitRemoteAdd"));
    Kit::setButtonIcon(add, QStringLiteral("add"), accent(), 16);
    add->setStyleSheet(add->styleSheet() + QStringLiteral(" QPushButton { color: %1; }").arg(AppTheme::css(accent())));
    foot->addWidget(add);
    foot->addStretch(1);
    auto *close = Kit::textButton(tr_("gitc_close"), w);
    close->setObjectName(QStringLiteral("gitDialogCancel"));
    foot->addWidget(close);
    connect(add, &QPushButton::clicked, this, [this] { follow(m_ops.addRemote()); });
    connect(close, &QPushButton::clicked, this, [this] { this->close(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(true); });
    rebuild();
}

void GitRemotesDialog::follow(QFuture<QList<GitRemoteRules::Remote>> refreshed) {
    refreshed.then(this, [this](QList<GitRemoteRules::Remote> list) { setRemotes(list); });
}

void GitRemotesDialog::setRemotes(const QList<GitRemoteRules::Remote> &remotes) {
    m_remotes = remotes;
    rebuild();
}

void GitRemotesDialog::rebuild() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list, Kit::ClearMode::Now);
    if (m_remotes.isEmpty()) {
        auto *none = Kit::label(tr_("gitc_no_remotes"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, m_listHost);
        none->setObjectName(QStringLiteral("gitNoRemotes"));
        none->setAlignment(Qt::AlignCenter);
        none->setContentsMargins(0, 32, 0, 0);
        m_list->addWidget(none);
    }
    for (const GitRemoteRules::Remote &r : std::as_const(m_remotes)) {
        auto *row = new QWidget(m_listHost);
        row->setObjectName(QStringLiteral("gitRemoteRow"));
        row->setProperty("remote", r.name);
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(4, 6, 4, 6);
        h->setSpacing(10);
        h->addWidget(Kit::iconLabel(QStringLiteral("cloud"), accent(), 18, row));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(Kit::label(r.name, c.onSurface, Kit::TextSize(13), QFont::Bold, row));
        auto *url = new ElidedLabel(r.url, row);
        url->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(AppTheme::css(c.onSurfaceVariant)));
        texts->addWidget(url);
        h->addLayout(texts, 1);
        auto *edit = Kit::iconButton(QStringLiteral("edit"), c.onSurfaceVariant, tr_("gitc_change_url"), 17, row);
        edit->setObjectName(QStringLiteral("gitRemoteSetUrl"));
        auto *rename = Kit::iconButton(QStringLiteral("drive_file_rename_outline"), c.onSurfaceVariant, QStringLiteral("Rename"), 17, row);
        rename->setObjectName(QStringLiteral("gitRemoteRename"));
        auto *del = Kit::iconButton(QStringLiteral("delete"), GitPalette::kRed, tr_("gitc_delete"), 17, row);
        del->setObjectName(QStringLiteral("gitRemoteDelete"));
        h->addWidget(edit);
        h->addWidget(rename);
        h->addWidget(del);
        connect(edit, &QPushButton::clicked, this, [this, r] { follow(m_ops.setRemoteUrl(r.name, r.url)); });
        connect(rename, &QPushButton::clicked, this, [this, r] { follow(m_ops.renameRemote(r.name)); });
        connect(del, &QPushButton::clicked, this, [this, r] { follow(m_ops.removeRemote(r.name)); });
        m_list->addWidget(row);
    }
    m_list->addStretch(1);
}

// ---- pull from a branch ----

GitPullBranchDialog::GitPullBranchDialog(QWidget *host, const QString &branch, const QStringList &remoteBranches)
    : GitDialogPanel(host, QSize(468, 580), 24, QStringLiteral("gitPullBranchDialog")), m_names(remoteBranches) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 20, 24, 0);
    col->setSpacing(10);
    auto *title = new QHBoxLayout;
    title->addWidget(Kit::iconLabel(QStringLiteral("arrow_downward"), accent(), 18, w));
    title->addWidget(Kit::label(tr_("gitc_pull_into") + QStringLiteral(" `") + branch + u'`', c.onSurface, Kit::TextSize(16),
                                QFont::Bold, w),
                     1);
    col->addLayout(title);
    auto *content = new QWidget(w);
    content->setFixedSize(420, 440);
    auto *v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(10);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(6);
    const std::pair<const char *, const char *> kModes[] = {{"merge", "Merge"}, {"rebase", "Rebase"}, {"ff", "Fast-forward"}};
    for (const auto &[mode, label] : kModes) {
        auto *chip = new QPushButton(QString::fromLatin1(label), content);
        chip->setObjectName(QStringLiteral("gitPullMode"));
        chip->setProperty("mode", QString::fromLatin1(mode));
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, m = QString::fromLatin1(mode)] { setMode(m); });
        m_chips << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    v->addLayout(chips);
    m_filter = new QLineEdit(content);
    m_filter->setObjectName(QStringLiteral("gitPullFilter"));
    m_filter->setPlaceholderText(tr_("gitc_filter_branch"));
    m_filter->setStyleSheet(fieldStyle());
    v->addLayout(iconField(QStringLiteral("search"), m_filter, content));
    v->addWidget(scrollOf(content, m_listHost, m_list), 1);
    col->addWidget(content);
    auto *row = footerRow(col, 0);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    row->addWidget(cancel);
    setFitContent(true);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_filter, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    setMode(m_mode);
    m_filter->setFocus();
}

void GitPullBranchDialog::setMode(const QString &mode) {
    const auto &c = AppTheme::colors();
    m_mode = mode;
    for (QPushButton *chip : std::as_const(m_chips)) {
        const bool on = chip->property("mode").toString() == mode;
        chip->setChecked(on);
        chip->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 4px 12px; "
                                           "background: %2; color: %3; font-size: 12px; font-weight: %4; }")
                                .arg(AppTheme::css(on ? accent() : c.outlineVariant),
                                     on ? AppTheme::css(AppTheme::withOpacity(accent(), 0.14)) : QStringLiteral("transparent"),
                                     AppTheme::css(on ? accent() : c.onSurface), on ? QStringLiteral("bold") : QStringLiteral("normal")));
    }
    refresh();
}

QStringList GitPullBranchDialog::visibleNames() const {
    const QString f = m_filter->text().toLower();
    QStringList out;
    for (const QString &n : m_names)
        if (n.toLower().contains(f)) out << n;
    return out;
}

void GitPullBranchDialog::choose(const QString &name) {
    if (m_out.settled()) return;
    m_out.settle(std::make_pair(name, m_mode));
    close();
}

void GitPullBranchDialog::refresh() {
    const auto &c = AppTheme::colors();
    Kit::clearLayout(m_list, Kit::ClearMode::Now);
    const QStringList names = visibleNames();
    if (names.isEmpty()) {
        auto *none = Kit::label(tr_("gitc_no_match"), c.onSurfaceVariant, Kit::TextSize(13), QFont::Normal, m_listHost);
        none->setAlignment(Qt::AlignCenter);
        m_list->addWidget(none, 1);
    }
    for (const QString &name : names) {
        auto *b = new QPushButton(m_listHost);
        b->setObjectName(QStringLiteral("gitPullBranchRow"));
        b->setProperty("branch", name);
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(32);
        b->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 6px; text-align: left; } QPushButton:hover { background: %1; }")
                             .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
        auto *h = new QHBoxLayout(b);
        h->setContentsMargins(10, 6, 10, 6);
        h->addWidget(Kit::iconLabel(QStringLiteral("cloud"), c.onSurfaceVariant, 16, b));
        h->addWidget(Kit::label(name, c.onSurface, Kit::TextSize(13), QFont::Normal, b), 1);
        connect(b, &QPushButton::clicked, this, [this, name] { choose(name); });
        m_list->addWidget(b);
    }
    m_list->addStretch(1);
}

// ---- .gitignore ----

QString GitIgnoreDialog::hint() { return QStringLiteral("node_modules/\n*.log\n.env\nbuild/"); }

GitIgnoreDialog::GitIgnoreDialog(QWidget *host, const QString &text, GitWriteText write)
    : GitDialogPanel(host, QSize(600, 520), 24, QStringLiteral("gitIgnoreDialog")) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header(this, QStringLiteral("rule_folder"), QStringLiteral(".gitignore"), QString(), w));
    m_editor = new QPlainTextEdit(w);
    m_editor->setObjectName(QStringLiteral("gitIgnoreEditor"));
    m_editor->setFont(AppTheme::monospaceFont(9.4)); // 12.5 pixels
    m_editor->setPlaceholderText(hint());
    m_editor->setPlainText(text);
    m_editor->setStyleSheet(QStringLiteral("QPlainTextEdit { border: none; background: %1; color: %2; padding: 10px; }")
                                .arg(AppTheme::css(c.surface), AppTheme::css(c.onSurface)));
    col->addWidget(m_editor, 1);
    col->addWidget(Kit::divider(w));
    auto *row = footerRow(col);
    row->addStretch(1);
    auto *cancel = makeCancel(w);
    auto *save = okButton(QStringLiteral("save"), tr_("gitc_save"), w);
    save->setDefault(false);
    row->addWidget(cancel);
    row->addWidget(save);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(save, &QPushButton::clicked, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
    connect(m_editor, &QPlainTextEdit::textChanged, this, [this] { setDismissible(false); });
    m_hold = holdText(this, [this] { return m_editor->toPlainText(); }, std::move(write), m_out, tr_("unsaved_gitignore"), save);
    m_editor->setFocus();
}

void GitIgnoreDialog::accept() { m_hold.saveText(); }

// ---- clean ----

GitCleanDialog::GitCleanDialog(QWidget *host, const QStringList &entries)
    : GitDialogPanel(host, QSize(560, 480), 24, QStringLiteral("gitCleanDialog")), m_entries(entries) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header(this, QStringLiteral("cleaning_services"), QStringLiteral("Clean untracked"),
                          trCount_(entries.size(), "count_items"), w));
    QWidget *host2 = nullptr;
    QVBoxLayout *list = nullptr;
    auto *scroll = scrollOf(w, host2, list);
    list->setContentsMargins(14, 8, 14, 8);
    for (const QString &e : entries) {
        auto *box = new QCheckBox(e, host2);
        box->setObjectName(QStringLiteral("gitCleanEntry"));
        box->setChecked(true);
        box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; font-size: 12px; padding: 3px 0; }").arg(AppTheme::css(c.onSurface)));
        m_boxes << box;
        list->addWidget(box);
    }
    list->addStretch(1);
    col->addWidget(scroll, 1);
    col->addWidget(Kit::divider(w));
    auto *row = footerRow(col);
    auto *warn = Kit::label(QStringLiteral("⚠️ ") + tr_("gitc_permanent_no_undo"), c.onSurfaceVariant, Kit::TextSize(11), QFont::Normal, w);
    row->addWidget(warn, 1);
    auto *cancel = makeCancel(w);
    m_delete = Kit::filledButton(GitPalette::kRed, QStringLiteral("delete"), tr_("gitc_delete_selected"), w);
    m_delete->setObjectName(QStringLiteral("gitCleanDelete"));
    row->addWidget(cancel);
    row->addWidget(m_delete);
    connect(cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { accept(); });
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

void GitCleanDialog::accept() {
    if (m_out.settled()) return;
    QStringList picked;
    for (int i = 0; i < m_boxes.size(); ++i)
        if (m_boxes[i]->isChecked()) picked << m_entries[i];
    m_out.settle(picked);
    close();
}

// ---- reflog ----

GitReflogDialog::GitReflogDialog(QWidget *host, const QList<GitRemoteRules::ReflogEntry> &entries)
    : GitDialogPanel(host, QSize(660, 520), 24, QStringLiteral("gitReflogDialog")), m_entries(entries) {
    const auto &c = AppTheme::colors();
    auto *w = dialogBody(this);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(header(this, QStringLiteral("history"), QStringLiteral("Reflog"), tr_("gitc_reflog_sub"), w));
    QWidget *listHost = nullptr;
    QVBoxLayout *list = nullptr;
    auto *scroll = scrollOf(w, listHost, list);
    for (int i = 0; i < entries.size(); ++i) {
        const auto &e = entries[i];
        if (i > 0) list->addWidget(Kit::divider(listHost));
        auto *row = new QWidget(listHost);
        row->setObjectName(QStringLiteral("gitReflogRow"));
        auto *h = new QHBoxLayout(row);
        h->setContentsMargins(14, 6, 10, 6);
        h->setSpacing(12);
        auto *sel = Kit::label(e.selector, accent(), AppTheme::monospaceFont(8.3), row);
        sel->setMinimumWidth(84);
        h->addWidget(sel);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *subject = new ElidedLabel(e.subject, row);
        subject->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(AppTheme::css(c.onSurface)));
        texts->addWidget(subject);
        texts->addWidget(Kit::label(e.hash, c.onSurfaceVariant, AppTheme::monospaceFont(7.9), row));
        h->addLayout(texts, 1);
        auto *restoreButton = Kit::textButton(tr_("gitc_restore"), row);
        restoreButton->setObjectName(QStringLiteral("gitReflogRestore"));
        connect(restoreButton, &QPushButton::clicked, this, [this, i] { restore(i); });
        h->addWidget(restoreButton);
        list->addWidget(row);
    }
    list->addStretch(1);
    col->addWidget(scroll, 1);
    connect(this, &ModalOverlay::closed, this, [this] { m_out.settle(std::nullopt); });
}

void GitReflogDialog::restore(int row) {
    if (m_out.settled() || row < 0 || row >= m_entries.size()) return;
    // The dialog closes before the question is asked.
    m_out.settle(m_entries[row]);
    close();
}
