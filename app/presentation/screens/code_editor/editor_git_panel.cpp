#include "presentation/screens/code_editor/editor_git_panel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/utils/async.h"
#include "domain/services/git/git_async.h"
#include "presentation/screens/code_editor/editor_git_diff_dialog.h"
#include "presentation/screens/code_editor/editor_git_panel_dialogs.h"
#include "presentation/screens/code_editor/editor_git_style.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_button.h"
#include "presentation/widgets/overlay_panel.h"

namespace {

const QColor kPanelGreen = QColor::fromRgba(0xFF10B981);
const QColor kPanelOrange = QColor::fromRgba(0xFFFF9800);
const QColor kPanelRed = QColor::fromRgba(0xFFEF5350);
const QString kNoTextChange = QStringLiteral("(tidak ada perubahan teks — mungkin file biner atau untracked)");

// A scrolling column for the changes and history lists; its widget holds the vertical layout.
QScrollArea *panelScrollList(const QString &name, int spacing) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget;
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 4, 0, 8);
    v->setSpacing(spacing);
    scroll->setWidget(list);
    return scroll;
}

QString panelFileName(const QString &path) { return path.mid(path.lastIndexOf(u'/') + 1); }

QWidget *panelCentred(QWidget *parent) {
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setAlignment(Qt::AlignCenter);
    v->setSpacing(8);
    return w;
}

} // namespace

EditorGitPanel::EditorGitPanel(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_core(new EditorGitPanelCore(m_options.rootPath, m_options.gitCandidates, this)) {
    setObjectName(QStringLiteral("editorGitPanel"));
    const auto &c = AppTheme::colors();
    const QColor accent = m_options.accent;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);

    m_loadingPage = panelCentred(m_pages);
    m_loadingPage->layout()->addWidget(new BusySpinner(28, accent, m_loadingPage));
    m_pages->addWidget(m_loadingPage);

    m_notRepoPage = panelCentred(m_pages);
    auto *nr = static_cast<QVBoxLayout *>(m_notRepoPage->layout());
    nr->addWidget(Kit::iconLabel(QStringLiteral("merge_type"), c.onSurfaceVariant, 48, m_notRepoPage), 0, Qt::AlignHCenter);
    nr->addWidget(Kit::label(QStringLiteral("Bukan repository Git"), c.onSurface, Kit::TextSize(14), QFont::Bold, m_notRepoPage), 0,
                  Qt::AlignHCenter);
    auto *why = Kit::paragraph(QStringLiteral("Folder ini belum di-init sebagai repo git."), c.onSurfaceVariant, Kit::TextSize(12),
                               QFont::Normal, m_notRepoPage);
    why->setAlignment(Qt::AlignCenter);
    nr->addWidget(why);
    m_initButton = Kit::filledButton(accent, QStringLiteral("add"), QStringLiteral("git init"), m_notRepoPage);
    m_initButton->setObjectName(QStringLiteral("editorGitInit"));
    connect(m_initButton, &QPushButton::clicked, this, [this] { (void)initRepo(); });
    nr->addWidget(m_initButton, 0, Qt::AlignHCenter);
    m_pages->addWidget(m_notRepoPage);

    m_repoPage = new QWidget(m_pages);
    auto *repo = new QVBoxLayout(m_repoPage);
    repo->setContentsMargins(0, 0, 0, 0);
    repo->setSpacing(0);
    m_headerHost = new QVBoxLayout;
    repo->addLayout(m_headerHost);
    m_tabs = new QTabBar(m_repoPage);
    m_tabs->setObjectName(QStringLiteral("editorGitTabs"));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(QStringLiteral("CHANGES"));
    m_tabs->addTab(QStringLiteral("HISTORY"));
    m_tabs->setStyleSheet(QStringLiteral("QTabBar::tab { background: transparent; color: %1; padding: 7px 10px; border: none;"
                                         " border-bottom: 2px solid transparent; font-size: 11px; font-weight: bold; }"
                                         "QTabBar::tab:selected { color: %2; border-bottom: 2px solid %2; }")
                              .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(accent)));
    repo->addWidget(m_tabs);
    repo->addWidget(Kit::divider(m_repoPage));
    m_tabPages = new QStackedWidget(m_repoPage);
    connect(m_tabs, &QTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);
    repo->addWidget(m_tabPages, 1);

    auto *changes = new QWidget(m_tabPages);
    auto *cv = new QVBoxLayout(changes);
    cv->setContentsMargins(10, 10, 10, 0);
    cv->setSpacing(8);
    m_commitBox = new QPlainTextEdit(changes);
    m_commitBox->setObjectName(QStringLiteral("editorGitCommitBox"));
    // The hint keeps its Mac chord; Ctrl+Enter submits here.
    m_commitBox->setPlaceholderText(KeyHint::inText(QStringLiteral("Pesan commit  (⌘↵)")));
    m_commitBox->setTabChangesFocus(true);
    m_commitBox->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-radius: 8px; padding: 4px 6px; }")
                                   .arg(AppTheme::css(c.inputFill), AppTheme::css(c.onSurface)));
    const int line = m_commitBox->fontMetrics().lineSpacing();
    m_commitBox->setFixedHeight(2 * line + 16);
    m_commitBox->installEventFilter(this);
    cv->addWidget(m_commitBox);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    m_commitButton = Kit::filledButton(accent, QStringLiteral("check"), QStringLiteral("Commit"), changes);
    m_commitButton->setObjectName(QStringLiteral("editorGitCommit"));
    connect(m_commitButton, &QPushButton::clicked, this, [this] { (void)commit(); });
    buttons->addWidget(m_commitButton, 1);
    m_pushButton = Kit::outlinedButton(c.onSurfaceVariant, QStringLiteral("arrow_upward"), QString(), changes);
    m_pushButton->setObjectName(QStringLiteral("editorGitPush"));
    connect(m_pushButton, &QPushButton::clicked, this, [this] { (void)push(); });
    buttons->addWidget(m_pushButton);
    cv->addLayout(buttons);
    m_commitPush = Kit::iconButton(QStringLiteral("done_all"), accent, QStringLiteral("Commit & Push"), 18, changes);
    m_commitPush->setObjectName(QStringLiteral("editorGitCommitPush"));
    connect(m_commitPush, &QPushButton::clicked, this, [this] { (void)commitAndPush(); });
    buttons->addWidget(m_commitPush);
    cv->addWidget(Kit::divider(changes));
    m_changesHost = new QVBoxLayout;
    m_changesHost->setContentsMargins(0, 0, 0, 0);
    cv->addLayout(m_changesHost, 1);
    m_tabPages->addWidget(changes);

    auto *history = new QWidget(m_tabPages);
    m_historyHost = new QVBoxLayout(history);
    m_historyHost->setContentsMargins(0, 0, 0, 0);
    m_tabPages->addWidget(history);
    m_pages->addWidget(m_repoPage);

    connect(m_core, &EditorGitPanelCore::changed, this, &EditorGitPanel::rebuild);
    connect(m_core, &EditorGitPanelCore::reloaded, this, [this] {
        if (m_options.onChanged) m_options.onChanged();
    });
    rebuild();
    (void)m_core->boot();
}

void EditorGitPanel::setRootPath(const QString &path) {
    m_options.rootPath = path;
    m_core->setRootPath(path);
}

QString EditorGitPanel::page() const {
    if (m_pages->currentWidget() == m_loadingPage) return QStringLiteral("loading");
    return m_pages->currentWidget() == m_notRepoPage ? QStringLiteral("notRepo") : QStringLiteral("repo");
}

bool EditorGitPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_commitBox && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ControlModifier)) {
            if (!m_core->busy) (void)commit();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- view ----

void EditorGitPanel::rebuild() {
    const EditorGitPanelCore &s = *m_core;
    m_pages->setCurrentWidget(s.loading ? m_loadingPage : !s.isRepo ? m_notRepoPage : m_repoPage);
    m_initButton->setEnabled(!s.busy);
    if (s.loading || !s.isRepo) return;
    rebuildHeader();
    m_tabs->setTabText(0, s.files.isEmpty() ? QStringLiteral("CHANGES") : QStringLiteral("CHANGES · ") + QString::number(s.files.size()));
    rebuildChanges();
    rebuildHistory();
}

void EditorGitPanel::rebuildHeader() {
    const auto &c = AppTheme::colors();
    const EditorGitPanelCore &s = *m_core;
    delete m_header;
    m_header = new QWidget(m_repoPage);
    m_header->setObjectName(QStringLiteral("editorGitHeader"));
    auto *h = new QHBoxLayout(m_header);
    h->setContentsMargins(10, 8, 6, 6);
    h->setSpacing(6);
    h->addWidget(Kit::iconLabel(QStringLiteral("merge_type"), m_options.accent, 16, m_header));
    auto *branch = new ElidedLabel(s.branch.isEmpty() ? QStringLiteral("SOURCE CONTROL") : s.branch, m_header);
    branch->setObjectName(QStringLiteral("editorGitBranch"));
    branch->setFont(EditorGitStyle::mono(12, QFont::Bold));
    Kit::setTextColor(branch, c.onSurface);
    h->addWidget(branch, 1);
    if (s.toPull > 0 || s.toPush > 0) {
        QString text;
        if (s.toPull > 0) text += QStringLiteral("↓") + QString::number(s.toPull);
        if (s.toPush > 0) text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("↑") + QString::number(s.toPush);
        auto *arrows = Kit::label(text, c.onSurfaceVariant, Kit::TextSize(11), QFont::Normal, m_header);
        arrows->setObjectName(QStringLiteral("editorGitDistance"));
        h->addWidget(arrows);
    }
    auto *newBranch = Kit::iconButton(QStringLiteral("call_split"), c.onSurfaceVariant, QStringLiteral("Branch baru dari perubahan + push"), 17,
                                      m_header);
    newBranch->setObjectName(QStringLiteral("editorGitNewBranch"));
    if (s.busy) {
        auto *fade = new QGraphicsOpacityEffect(newBranch);
        fade->setOpacity(0.4);
        newBranch->setGraphicsEffect(fade);
        newBranch->setEnabled(false);
    }
    connect(newBranch, &QPushButton::clicked, this, [this] { (void)createBranchFlow(); });
    h->addWidget(newBranch);
    if (s.busy) {
        auto *spin = new BusySpinner(16, m_options.accent, m_header);
        spin->setObjectName(QStringLiteral("editorGitBusy"));
        h->addWidget(spin);
    } else {
        auto *refresh = Kit::iconButton(QStringLiteral("refresh"), c.onSurfaceVariant, QString(), 17, m_header);
        refresh->setObjectName(QStringLiteral("editorGitRefresh"));
        // A refresh of its own, without the busy state.
        connect(refresh, &QPushButton::clicked, this, [this] { (void)m_core->reload(); });
        h->addWidget(refresh);
    }
    m_headerHost->addWidget(m_header);
}

void EditorGitPanel::rebuildChanges() {
    const auto &c = AppTheme::colors();
    const EditorGitPanelCore &s = *m_core;
    const QList<FileStatus> conflicts = EditorGitRules::conflicts(s.files);
    const QList<FileStatus> staged = EditorGitRules::stagedFiles(s.files);
    const QList<FileStatus> unstaged = EditorGitRules::unstagedFiles(s.files);
    const QColor accent = m_options.accent;

    m_commitButton->setText(staged.isEmpty() ? QStringLiteral("Commit") : QStringLiteral("Commit ") + QString::number(staged.size()) + QStringLiteral(" file"));
    m_commitButton->setEnabled(!s.busy);
    const bool ahead = s.toPush > 0;
    const QColor pushColor = ahead ? accent : c.onSurfaceVariant;
    m_pushButton->setText(ahead ? QString::number(s.toPush) : QString());
    Kit::setButtonIcon(m_pushButton, QStringLiteral("arrow_upward"), pushColor, 16);
    m_pushButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %2; border-radius: 8px; padding: 6px 10px; background: transparent; }"
                                               "QPushButton:disabled { color: %3; border-color: %3; }")
                                    .arg(AppTheme::css(pushColor), AppTheme::css(ahead ? accent : c.outline),
                                         AppTheme::css(AppTheme::withOpacity(c.onSurfaceVariant, 0.4))));
    m_pushButton->setToolTip(s.toPush < 1 ? QStringLiteral("Push ke remote")
                                          : QStringLiteral("Push (") + QString::number(s.toPush) + QStringLiteral(" commit belum di-push)"));
    m_pushButton->setEnabled(!s.busy);
    m_commitPush->setVisible(!staged.isEmpty() || !unstaged.isEmpty());
    m_commitPush->setEnabled(!s.busy);

    delete m_changesList;
    if (conflicts.isEmpty() && staged.isEmpty() && unstaged.isEmpty()) {
        m_changesList = panelCentred(nullptr);
        m_changesList->setObjectName(QStringLiteral("editorGitClean"));
        m_changesList->layout()->addWidget(Kit::iconLabel(QStringLiteral("check_circle"), AppTheme::withOpacity(kPanelGreen, 0.7), 40, m_changesList));
        m_changesList->layout()->addWidget(Kit::label(QStringLiteral("Tidak ada perubahan"), c.onSurfaceVariant, Kit::TextSize(12)));
    } else {
        QScrollArea *scroll = panelScrollList(QStringLiteral("editorGitChanges"), 2);
        QWidget *list = scroll->widget();
        auto *v = static_cast<QVBoxLayout *>(list->layout());
        if (!conflicts.isEmpty()) v->addWidget(section(QStringLiteral("KONFLIK"), conflicts, kPanelOrange, false, {}, {}, {}, list));
        if (!staged.isEmpty())
            v->addWidget(section(QStringLiteral("STAGED"), staged, kPanelGreen, true, [this] { (void)unstageAll(); }, QStringLiteral("remove"),
                                 QStringLiteral("Unstage semua"), list));
        if (!unstaged.isEmpty())
            v->addWidget(section(QStringLiteral("CHANGES"), unstaged, c.onSurfaceVariant, false, [this] { (void)stageAll(); },
                                 QStringLiteral("add"), QStringLiteral("Stage semua"), list));
        v->addStretch(1);
        m_changesList = scroll;
    }
    m_changesHost->addWidget(m_changesList);
}

QWidget *EditorGitPanel::section(const QString &title, const QList<FileStatus> &rows, const QColor &color, bool stagedSection,
                                 std::function<void()> onAction, const QString &actionIcon, const QString &actionTip, QWidget *parent) {
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("editorGitSection"));
    box->setProperty("title", title);
    auto *v = new QVBoxLayout(box);
    v->setContentsMargins(0, 4, 0, 0);
    v->setSpacing(0);
    auto *head = new QHBoxLayout;
    head->setContentsMargins(10, 2, 6, 2);
    head->setSpacing(6);
    head->addWidget(Kit::caption(title, color, Kit::TextSize(10), QFont::Bold, 0.6, box));
    Kit::BadgeLook look;
    look.tint = 0.15;
    look.radius = 8;
    auto *count = Kit::badge(QString::number(rows.size()), color, Kit::TextSize(10), QFont::Bold, look, box);
    count->setObjectName(QStringLiteral("editorGitSectionCount"));
    head->addWidget(count, 0, Qt::AlignVCenter);
    head->addStretch(1);
    if (onAction && !m_core->busy) {
        auto *action = Kit::iconButton(actionIcon, AppTheme::colors().onSurfaceVariant, actionTip, 16, box);
        action->setObjectName(QStringLiteral("editorGitSectionAction"));
        connect(action, &QPushButton::clicked, this, onAction);
        head->addWidget(action);
    }
    v->addLayout(head);
    for (const FileStatus &f : rows) v->addWidget(fileRow(f, stagedSection, box));
    return box;
}

QPushButton *EditorGitPanel::rowIcon(const QString &icon, const QString &tip, const QColor &color, std::function<void()> tap, QWidget *parent) {
    auto *b = Kit::iconButton(icon, color.isValid() ? color : AppTheme::colors().onSurfaceVariant, tip, 15, parent);
    b->setEnabled(!m_core->busy);
    connect(b, &QPushButton::clicked, this, std::move(tap));
    return b;
}

QWidget *EditorGitPanel::fileRow(const FileStatus &entry, bool stagedSection, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *row = new QPushButton(parent);
    row->setObjectName(QStringLiteral("editorGitFileRow"));
    row->setProperty("path", entry.path);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; } QPushButton:hover { background: %1; }")
                           .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
    row->setMinimumHeight(26);
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(10, 2, 4, 2);
    h->setSpacing(6);
    const QString letter = EditorGitRules::letter(entry);
    auto *l = new QLabel(letter, row);
    l->setObjectName(QStringLiteral("editorGitLetter"));
    l->setFont(EditorGitStyle::mono(11, QFont::Bold));
    l->setFixedWidth(12);
    Kit::setTextColor(l, EditorGitRules::statusColor(letter));
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(l);
    const qsizetype slash = entry.path.lastIndexOf(u'/');
    auto *name = new QLabel(panelFileName(entry.path), row);
    name->setObjectName(QStringLiteral("editorGitFileName"));
    Kit::setTextColor(name, entry.conflicted() ? kPanelOrange : c.onSurface);
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(name);
    if (slash > 0) {
        auto *folder = new ElidedLabel(entry.path.left(slash), row);
        folder->setFont(EditorGitStyle::mono(10));
        Kit::setTextColor(folder, c.onSurfaceVariant);
        folder->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(folder, 1);
    } else {
        h->addStretch(1);
    }
    const QString abs = m_core->absolutePath(entry.path);
    h->addWidget(rowIcon(QStringLiteral("open_in_new"), QStringLiteral("Buka file"), {}, [this, abs] {
        if (m_options.onOpenFile) m_options.onOpenFile(abs);
    }, row));
    if (!entry.conflicted()) h->addWidget(rowIcon(QStringLiteral("undo"), QStringLiteral("Discard"), kPanelRed, [this, entry] { (void)discard(entry); }, row));
    if (stagedSection)
        h->addWidget(rowIcon(QStringLiteral("remove"), QStringLiteral("Unstage"), {}, [this, p = entry.path] { (void)unstage(p); }, row));
    else
        h->addWidget(rowIcon(QStringLiteral("add"), QStringLiteral("Stage"), kPanelGreen, [this, p = entry.path] { (void)stage(p); }, row));
    connect(row, &QPushButton::clicked, this, [this, entry, stagedSection, abs] {
        if (entry.untracked() && !entry.conflicted()) {
            if (m_options.onOpenFile) m_options.onOpenFile(abs);
        } else {
            (void)showDiff(entry.path, std::nullopt, stagedSection);
        }
    });
    return row;
}

void EditorGitPanel::rebuildHistory() {
    const auto &c = AppTheme::colors();
    const EditorGitPanelCore &s = *m_core;
    delete m_historyList;
    if (s.commits.isEmpty()) {
        m_historyList = panelCentred(nullptr);
        m_historyList->setObjectName(QStringLiteral("editorGitNoCommits"));
        m_historyList->layout()->addWidget(Kit::label(QStringLiteral("Belum ada commit"), c.onSurfaceVariant, Kit::TextSize(12)));
    } else {
        QScrollArea *scroll = panelScrollList(QStringLiteral("editorGitHistory"), 0);
        QWidget *list = scroll->widget();
        auto *v = static_cast<QVBoxLayout *>(list->layout());
        for (const PanelCommit &commit : s.commits) {
            auto *row = new Kit::LayoutButton(list);
            row->setObjectName(QStringLiteral("editorGitCommitRow"));
            row->setFlat(true);
            row->setCursor(Qt::PointingHandCursor);
            row->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; } QPushButton:hover { background: %1; }")
                                   .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.06))));
            auto *h = new QHBoxLayout(row);
            h->setContentsMargins(10, 6, 8, 6);
            h->setSpacing(8);
            auto *icon = Kit::iconLabel(QStringLiteral("commit"), AppTheme::withOpacity(m_options.accent, 0.8), 16, row);
            h->addWidget(icon, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            auto *subject = Kit::paragraph(commit.subject, c.onSurface, Kit::TextSize(12), QFont::Normal, row);
            subject->setObjectName(QStringLiteral("editorGitCommitSubject"));
            // At most two lines, measured in the font the style sheet gives it.
            subject->ensurePolished();
            subject->setMaximumHeight(subject->fontMetrics().lineSpacing() * 2 + 2);
            subject->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(subject);
            auto *meta = new QHBoxLayout;
            meta->setSpacing(6);
            auto *hash = new QLabel(commit.shortHash(), row);
            hash->setObjectName(QStringLiteral("editorGitCommitHash"));
            hash->setFont(EditorGitStyle::mono(10));
            Kit::setTextColor(hash, m_options.accent);
            hash->setAttribute(Qt::WA_TransparentForMouseEvents);
            meta->addWidget(hash);
            auto *who = Kit::styled(new ElidedLabel(commit.author + QStringLiteral(" · ") + commit.when, row), c.onSurfaceVariant, Kit::TextSize(10));
            who->setAttribute(Qt::WA_TransparentForMouseEvents);
            meta->addWidget(who, 1);
            texts->addLayout(meta);
            h->addLayout(texts, 1);

            connect(row, &QPushButton::clicked, this, [this, commit] { (void)showCommit(commit); });
            v->addWidget(row);
        }
        v->addStretch(1);
        m_historyList = scroll;
    }
    m_historyHost->addWidget(m_historyList);
}

// ---- actions ----

void EditorGitPanel::setBusy(bool on) {
    m_core->busy = on;
    rebuild();
}

void EditorGitPanel::toast(const QString &text, bool error) {
    QWidget *shown = FloatingMessage::show(this, text, error ? 4000 : 2000,
                                           error ? QColor::fromRgba(0xFFC62828) : QColor::fromRgba(0xFF1F2937));
    if (!shown) return;
    if (auto *label = shown->findChild<QLabel *>(QStringLiteral("floatingMessageText"))) label->setFont(EditorGitStyle::mono(12));
}

QFuture<bool> EditorGitPanel::confirm(const QString &title, const QString &body, bool danger) {
    ConfirmSpec spec;
    spec.title = title;
    spec.text = body;
    spec.cancelText = QStringLiteral("Batal");
    spec.confirmText = QStringLiteral("Lanjut");
    spec.destructive = danger;
    spec.confirmColor = danger ? QColor::fromRgba(0xFFD32F2F) : m_options.accent;
    return askConfirm(this, spec);
}

QFuture<void> EditorGitPanel::run(std::function<QFuture<GitResult>()> action, const QString &okMsg,
                                  std::function<void(const GitResult &)> after) {
    setBusy(true);
    return GitAsync::step(this, action(), [this, okMsg, after](GitResult r) {
        setBusy(false);
        if (r.exitCode != 0)
            toast(EditorGitRules::cleanErr(r), true);
        else if (!okMsg.isEmpty())
            toast(okMsg);
        return GitAsync::stepVoid(this, m_core->reload(), [after, r] {
            if (after) after(r);
            return async::ready();
        });
    });
}

QFuture<void> EditorGitPanel::stage(const QString &path) {
    return run([this, path] { return m_core->git({QStringLiteral("add"), QStringLiteral("--"), path}); }, {});
}

QFuture<void> EditorGitPanel::unstage(const QString &path) {
    return run([this, path] { return m_core->git({QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--"), path}); }, {});
}

QFuture<void> EditorGitPanel::discard(const FileStatus &entry) {
    const bool untracked = entry.untracked();
    const QString body = untracked ? QStringLiteral("File \"") + entry.path + QStringLiteral("\" akan DIHAPUS permanen (untracked).")
                                   : QStringLiteral("Perubahan pada \"") + entry.path +
                                         QStringLiteral("\" akan dikembalikan ke versi terakhir. Tindakan ini tidak bisa dibatalkan.");
    return GitAsync::step(this, confirm(QStringLiteral("Discard perubahan?"), body, true), [this, entry, untracked](bool yes) {
        if (!yes) return async::ready();
        if (untracked)
            return run([this, entry] { return m_core->git({QStringLiteral("clean"), QStringLiteral("-f"), QStringLiteral("--"), entry.path}); },
                       QStringLiteral("File dihapus"));
        return run(
            [this, entry] {
                return EditorGitPanelCore::onWorker([run = m_core->runner(), path = entry.path] {
                    (void)run({QStringLiteral("restore"), QStringLiteral("--staged"), QStringLiteral("--"), path});
                    return run({QStringLiteral("restore"), QStringLiteral("--"), path});
                });
            },
            QStringLiteral("Perubahan dibuang"));
    });
}

QFuture<void> EditorGitPanel::stageAll() {
    return run([this] { return m_core->git({QStringLiteral("add"), QStringLiteral("-A")}); }, {});
}

QFuture<void> EditorGitPanel::unstageAll() {
    return run([this] { return m_core->git({QStringLiteral("reset")}); }, {});
}

QFuture<void> EditorGitPanel::commit() { return commitFlow(std::make_shared<bool>(false)); }

QFuture<void> EditorGitPanel::commitFlow(std::shared_ptr<bool> committed) {
    const QString message = m_commitBox->toPlainText().trimmed();
    if (message.isEmpty()) {
        toast(QStringLiteral("Tulis pesan commit dulu"), true);
        return async::ready();
    }
    auto doCommit = [this, message, committed] {
        return run([this, message] { return m_core->git({QStringLiteral("commit"), QStringLiteral("-m"), message}); },
                   QStringLiteral("Commit berhasil"), [this, committed](const GitResult &r) {
                       // A refused commit (a hook, say) keeps the message for the next try.
                       if (r.exitCode != 0) return;
                       *committed = true;
                       m_commitBox->clear();
                   });
    };
    if (!EditorGitRules::stagedFiles(m_core->files).isEmpty()) return doCommit();
    return GitAsync::step(this, confirm(QStringLiteral("Tidak ada yang di-stage"), QStringLiteral("Stage semua perubahan lalu commit?"), false),
                          [this, doCommit](bool yes) {
                              if (!yes) return async::ready();
                              return GitAsync::step(this, m_core->git({QStringLiteral("add"), QStringLiteral("-A")}),
                                                    [doCommit](GitResult) { return doCommit(); });
                          });
}

QFuture<GitResult> EditorGitPanel::pushAction() {
    return EditorGitPanelCore::onWorker([run = m_core->runner(), branch = m_core->branch] {
        const GitResult first = run({QStringLiteral("push")});
        if (!EditorGitRules::needsUpstream(first) || branch.isEmpty()) return first;
        return run({QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), branch});
    });
}

QFuture<void> EditorGitPanel::push() { return run([this] { return pushAction(); }, QStringLiteral("Push berhasil")); }

QFuture<void> EditorGitPanel::commitAndPush() {
    auto committed = std::make_shared<bool>(false);
    // Only a commit that ran and succeeded is pushed.
    return GitAsync::stepVoid(this, commitFlow(committed), [this, committed] { return *committed ? push() : async::ready(); });
}

QFuture<void> EditorGitPanel::createBranchFlow() {
    const QList<FileStatus> staged = EditorGitRules::stagedFiles(m_core->files);
    const QList<FileStatus> unstaged = EditorGitRules::unstagedFiles(m_core->files);
    const bool hasChanges = !staged.isEmpty() || !unstaged.isEmpty();
    auto *dialog = new EditorNewBranchDialog(this, m_options.accent, m_core->branch, hasChanges, int(staged.size() + unstaged.size()),
                                             m_commitBox->toPlainText().trimmed());
    dialog->open();
    return GitAsync::step(this, dialog->result(), [this, hasChanges](std::optional<NewBranchResult> answer) {
        if (!answer) return async::ready();
        const NewBranchResult a = *answer;
        const QString okMsg = QStringLiteral("Branch \"") + a.name + (a.push ? QStringLiteral("\" dibuat & di-push") : QStringLiteral("\" dibuat"));
        return run(
            [this, a, hasChanges] {
                return EditorGitPanelCore::onWorker([run = m_core->runner(), a, hasChanges] {
                    const GitResult checkout = run({QStringLiteral("checkout"), QStringLiteral("-b"), a.name});
                    if (checkout.exitCode != 0) return checkout;
                    if (hasChanges && !a.message.isEmpty()) {
                        const GitResult add = run({QStringLiteral("add"), QStringLiteral("-A")});
                        if (add.exitCode != 0) return add;
                        const GitResult commit = run({QStringLiteral("commit"), QStringLiteral("-m"), a.message});
                        if (commit.exitCode != 0) return commit;
                    }
                    if (a.push) return run({QStringLiteral("push"), QStringLiteral("-u"), QStringLiteral("origin"), a.name});
                    return checkout;
                });
            },
            okMsg, [this, a](const GitResult &r) {
                if (r.exitCode == 0 && !a.message.isEmpty()) m_commitBox->clear();
            });
    });
}

QFuture<void> EditorGitPanel::initRepo() {
    return run([this] { return m_core->git({QStringLiteral("init")}); }, QStringLiteral("Repository diinisialisasi"),
               [this](const GitResult &r) {
                   // Start again so the repository view shows at once.
                   if (r.exitCode == 0) (void)m_core->boot();
               });
}

QFuture<void> EditorGitPanel::showDiff(const QString &path, const std::optional<QString> &commit, bool staged) {
    QStringList args;
    if (commit)
        args = {QStringLiteral("show"), QStringLiteral("--format="), *commit, QStringLiteral("--"), path};
    else if (staged)
        args = {QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("--"), path};
    else
        args = {QStringLiteral("diff"), QStringLiteral("--"), path};
    const bool fallback = !commit && !staged;
    setBusy(true);
    auto fetched = EditorGitPanelCore::onWorker([run = m_core->runner(), args, fallback, path] {
        GitResult r = run(args);
        if (fallback && r.stdOut.trimmed().isEmpty()) {
            GitResult s = run({QStringLiteral("diff"), QStringLiteral("--staged"), QStringLiteral("--"), path});
            if (!s.stdOut.trimmed().isEmpty()) r = s;
        }
        return r;
    });
    return GitAsync::step(this, fetched, [this, path](GitResult r) {
        setBusy(false);
        QString text = r.stdOut;
        if (text.trimmed().isEmpty()) text = r.exitCode != 0 ? EditorGitRules::cleanErr(r) : kNoTextChange;
        auto *dialog = new EditorGitDiffDialog(this, panelFileName(path), path, text, m_options.accent);
        auto closed = async::startedPromise<void>();
        connect(dialog, &ModalOverlay::closed, this, [closed] { closed->finish(); });
        dialog->open();
        return closed->future();
    });
}

QFuture<void> EditorGitPanel::showCommit(const PanelCommit &commit) {
    setBusy(true);
    auto fetched = m_core->git({QStringLiteral("show"), QStringLiteral("--name-status"), QStringLiteral("-z"), QStringLiteral("--pretty=format:"), commit.hash});
    return GitAsync::step(this, fetched, [this, commit](GitResult r) {
        setBusy(false);
        const auto files = EditorGitRules::parseNameStatusZ(r.stdOut);
        auto closed = async::startedPromise<void>();
        auto holder = std::make_shared<QPointer<EditorCommitDialog>>();
        auto *dialog = new EditorCommitDialog(this, commit, files, m_options.accent, [this, holder, hash = commit.hash](const QString &path) {
            if (*holder) (*holder)->close();
            (void)showDiff(path, hash);
        });
        *holder = dialog;
        connect(dialog, &ModalOverlay::closed, this, [closed] { closed->finish(); });
        dialog->open();
        return closed->future();
    });
}
