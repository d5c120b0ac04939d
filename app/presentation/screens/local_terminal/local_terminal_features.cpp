// The local terminal screen's feature bars and actions: the find and broadcast bars, the tool
// bar's snippets, AI, find and more controls, the command palette's entries, recording a pane's
// output and saving its log.
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/models/ai_message.h"
#include "domain/services/ai/ai_service.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "domain/services/ssh/ssh_snippet_store.h"
#include "domain/services/ssh/ssh_snippet_vars.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/ai_assistant_provider.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "presentation/screens/local_terminal/local_terminal_palette.h"
#include "presentation/screens/local_terminal/local_terminal_screen.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/ai_command_help.h"
#include "presentation/widgets/terminal/local_monitor_header.h"
#include "presentation/widgets/terminal/snippets_panel.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"

using lterm::Dir;
using lterm::PaletteItem;
using lterm::Pty;
using lterm::Tab;

namespace lterm {

// A chip of the broadcast bar's target row: amber with black text when selected, dark with
// amber text otherwise, changing over 200 ms.
class BroadcastChip : public QWidget {
public:
    BroadcastChip(const QString &icon, const QString &text, std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_text(text), m_onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(24);
        m_anim.setDuration(200);
        m_anim.setEasingCurve(QEasingCurve::OutCubic);
        connect(&m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            m_t = v.toReal();
            update();
        });
        setProperty("selected", false);
        relayout();
    }
    void setText(const QString &text) {
        if (text == m_text) return;
        m_text = text;
        relayout();
        update();
    }
    const QString &text() const { return m_text; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool on) {
        if (on == m_selected) return;
        m_selected = on;
        setProperty("selected", on);
        m_anim.stop();
        m_anim.setStartValue(m_t);
        m_anim.setEndValue(on ? 1.0 : 0.0);
        if (isVisible())
            m_anim.start();
        else
            m_t = on ? 1.0 : 0.0;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor amber = AccentColors::kAmber;
        const auto mix = [](const QColor &a, const QColor &b, qreal t) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
        };
        const QColor fill = mix(QColor(0, 0, 0, 64), AppTheme::withOpacity(amber, 0.9), m_t);
        const QColor ink = mix(amber, QColor(Qt::black), m_t);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        p.drawPixmap(QPointF(9, (height() - 14) / 2.0), MaterialIcons::icon(m_icon, ink, 14).pixmap(14, 14, QIcon::Normal));
        p.setPen(ink);
        p.setFont(font());
        p.drawText(QRectF(28, 0, width() - 36, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_onClick) m_onClick();
    }

private:
    void relayout() {
        setFont(Kit::labelFont(11, QFont::DemiBold));
        setFixedWidth(QFontMetrics(font()).horizontalAdvance(m_text) + 40);
    }
    QString m_icon, m_text;
    std::function<void()> m_onClick;
    QVariantAnimation m_anim;
    qreal m_t = 0;
    bool m_selected = false;
};

} // namespace lterm

namespace lterm_features_detail {

// The command is for the system the terminal runs on.
#if defined(Q_OS_MACOS)
#define WF_LTERM_SYSTEM "macOS (zsh/bash)"
#else
#define WF_LTERM_SYSTEM "Linux (bash)"
#endif
const QString kCommandPrompt = QStringLiteral(
    "You are a shell expert. Reply with ONLY a single safe shell command for " WF_LTERM_SYSTEM " that accomplishes the user "
    "request. No explanation, no markdown, no backticks, no comments — just the command on one line.");
#undef WF_LTERM_SYSTEM
const QString kExplainPrompt = QStringLiteral(
    "You are a Linux/DevOps expert. Explain the terminal output or error concisely and suggest a concrete fix. Use short markdown.");
constexpr int kExplainLimit = 6000;

// The bars' fields: white monospace text of 13 pixels on a translucent dark fill.
void styleBarField(QLineEdit *field) {
    QFont mono = AppTheme::monospaceFont();
    mono.setPixelSize(13);
    field->setFont(mono);
    field->setStyleSheet(QStringLiteral("QLineEdit { background: rgba(0, 0, 0, 0.5); color: white; border: none; border-radius: 8px; padding: 5px 8px; }"));
    QPalette pal = field->palette();
    pal.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 120));
    field->setPalette(pal);
}

QFuture<void> done() { return async::ready(); }

} // namespace lterm_features_detail
using namespace lterm_features_detail;

// ---- feature bars -------------------------------------------------------------------------

QWidget *LocalTerminalScreen::buildSearchBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ltermSearchBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ltermSearchBar { background: %1; border-bottom: 1px solid %2; }")
                           .arg(AppTheme::css(c.surfaceContainerLow), AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.3))));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(6);
    row->addWidget(Kit::iconLabel(QStringLiteral("search"), c.primary, 16, bar));
    m_searchField = new QLineEdit(bar);
    m_searchField->setObjectName(QStringLiteral("ltermSearchField"));
    m_searchField->setPlaceholderText(tr_("sshterm_search_hint"));
    styleBarField(m_searchField);
    connect(m_searchField, &QLineEdit::textChanged, this, [this] { runSearch(); });
    connect(m_searchField, &QLineEdit::returnPressed, this, [this] { runSearch(); });
    row->addWidget(m_searchField, 1);
    m_searchCounter = Kit::label(QString(), c.onSurfaceVariant, 11, QFont::Normal, bar);
    m_searchCounter->setObjectName(QStringLiteral("ltermSearchCounter"));
    row->addWidget(m_searchCounter);
    m_prev = Kit::iconButton(QStringLiteral("keyboard_arrow_up"), c.onSurface, QStringLiteral("Prev"), 18, bar);
    m_prev->setObjectName(QStringLiteral("ltermSearchPrev"));
    connect(m_prev, &QPushButton::clicked, this, [this] { gotoMatch(-1); });
    row->addWidget(m_prev);
    m_next = Kit::iconButton(QStringLiteral("keyboard_arrow_down"), c.onSurface, QStringLiteral("Next"), 18, bar);
    m_next->setObjectName(QStringLiteral("ltermSearchNext"));
    connect(m_next, &QPushButton::clicked, this, [this] { gotoMatch(+1); });
    row->addWidget(m_next);
    auto *close = Kit::iconButton(QStringLiteral("close"), c.onSurfaceVariant, tr_("lterm_close"), 16, bar);
    close->setObjectName(QStringLiteral("ltermSearchClose"));
    connect(close, &QPushButton::clicked, this, [this] { toggleSearch(); });
    row->addWidget(close);
    for (QPushButton *b : {m_prev, m_next, close}) b->setFocusPolicy(Qt::NoFocus);
    bar->hide();
    return bar;
}

QWidget *LocalTerminalScreen::buildBroadcastBar() {
    const QColor amber = AccentColors::kAmber;
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ltermBroadcastBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ltermBroadcastBar { background: %1; }").arg(AppTheme::css(AppTheme::withOpacity(amber, 0.16))));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(10, 6, 6, 6);
    column->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    top->addWidget(Kit::iconLabel(QStringLiteral("campaign"), amber, 18, bar));
    m_bcLabel = Kit::label(QString(), amber, 12, QFont::Bold, bar);
    m_bcLabel->setObjectName(QStringLiteral("ltermBroadcastLabel"));
    top->addWidget(m_bcLabel);
    m_bcField = new QLineEdit(bar);
    m_bcField->setObjectName(QStringLiteral("ltermBroadcastField"));
    m_bcField->setPlaceholderText(tr_("sshterm_broadcast_hint"));
    styleBarField(m_bcField);
    connect(m_bcField, &QLineEdit::returnPressed, this, [this] { sendBroadcast(); });
    top->addWidget(m_bcField, 1);
    auto *send = Kit::iconButton(QStringLiteral("send"), amber, tr_("sshterm_broadcast"), 18, bar);
    send->setObjectName(QStringLiteral("ltermBroadcastSend"));
    connect(send, &QPushButton::clicked, this, [this] { sendBroadcast(); });
    top->addWidget(send);
    auto *close = Kit::iconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, tr_("lterm_close"), 16, bar);
    close->setObjectName(QStringLiteral("ltermBroadcastClose"));
    connect(close, &QPushButton::clicked, this, [this] { setBroadcastShown(false); });
    top->addWidget(close);
    for (QPushButton *b : {send, close}) b->setFocusPolicy(Qt::NoFocus);
    column->addLayout(top);

    auto *targets = new QHBoxLayout;
    targets->setSpacing(6);
    targets->addWidget(Kit::label(tr_("lterm_bc_target") + QLatin1Char(':'), amber, 11, QFont::Normal, bar));
    m_bcThisTab = new lterm::BroadcastChip(QStringLiteral("tab"), tr_("lterm_bc_this_tab"), [this] { setBcScope(BcScope::thisTab); }, bar);
    m_bcThisTab->setObjectName(QStringLiteral("ltermBcThisTab"));
    m_bcAllTabs = new lterm::BroadcastChip(QStringLiteral("dashboard"), tr_("lterm_bc_all_tabs"), [this] { setBcScope(BcScope::allTabs); }, bar);
    m_bcAllTabs->setObjectName(QStringLiteral("ltermBcAllTabs"));
    m_bcSshDivider = Kit::divider(bar, AppTheme::withOpacity(amber, 0.4), Qt::Vertical);
    m_bcSshDivider->setFixedHeight(16);
    m_bcSsh = new lterm::BroadcastChip(QStringLiteral("dns"), QString(), [this] { setBcIncludeSsh(!m_bcIncludeSsh); }, bar);
    m_bcSsh->setObjectName(QStringLiteral("ltermBcSsh"));
    targets->addWidget(m_bcThisTab);
    targets->addWidget(m_bcAllTabs);
    targets->addWidget(m_bcSshDivider);
    targets->addWidget(m_bcSsh);
    targets->addStretch(1);
    column->addLayout(targets);
    bar->hide();
    return bar;
}

void LocalTerminalScreen::refreshFeatureBars() {
    // The stack's order: the monitor header, the broadcast bar, the find bar.
    const bool want = m_monitor->isShown();
    if (want && !m_monitorHeader) {
        m_monitorHeader = new LocalMonitorHeader(m_monitor.get(), AppTheme::colors());
        m_featureBars->insertWidget(0, m_monitorHeader);
        m_monitorHeader->show();
    } else if (!want && m_monitorHeader) {
        m_monitorHeader->hide();
        m_monitorHeader->deleteLater();
        m_monitorHeader = nullptr;
    }
    if (m_broadcastBar) m_broadcastBar->setVisible(m_showBroadcast);
    if (m_searchBar) m_searchBar->setVisible(m_showSearch);
    refreshBroadcastBar();
    refreshSearchBar();
    if (m_findButton) {
        const auto &c = AppTheme::colors();
        Kit::setButtonIcon(m_findButton, QStringLiteral("search"), m_showSearch ? c.primary : c.onSurfaceVariant, 18);
        m_findButton->setProperty("highlighted", m_showSearch);
        m_findButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 16px; }"
                                                   "QPushButton:hover { background: %2; }")
                                        .arg(AppTheme::css(m_showSearch ? AppTheme::withOpacity(c.primary, 0.12) : QColor(Qt::transparent)),
                                             AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08))));
    }
}

void LocalTerminalScreen::refreshSearchBar() {
    if (!m_searchCounter) return;
    m_searchCounter->setText(m_matches.isEmpty() ? tr_("sshterm_search_no_match")
                                                 : QString::number(m_matchIndex + 1) + QLatin1Char('/') + QString::number(m_matches.size()));
    m_prev->setEnabled(!m_matches.isEmpty());
    m_next->setEnabled(!m_matches.isEmpty());
}

void LocalTerminalScreen::refreshBroadcastBar() {
    if (!m_bcLabel || !m_showBroadcast) return;
    const int count = int(broadcastTargets().size() + sshBroadcastTargets().size());
    m_bcLabel->setText(tr_("sshterm_broadcast_on") + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')'));
    m_bcThisTab->setSelected(m_bcScope == BcScope::thisTab);
    m_bcAllTabs->setSelected(m_bcScope == BcScope::allTabs);
    const int open = openSshCount();
    m_bcSshDivider->setVisible(open > 0);
    m_bcSsh->setVisible(open > 0);
    m_bcSsh->setText(tr_("lterm_bc_ssh") + QStringLiteral(" (") + QString::number(open) + QLatin1Char(')'));
    m_bcSsh->setSelected(m_bcIncludeSsh);
}

void LocalTerminalScreen::refreshRecording() {
    if (!m_recording) return;
    bool any = false;
    for (const auto &t : *m_tabs)
        for (Pty *p : t->panes()) any = any || p->recording();
    m_recording->setVisible(any);
}

// ---- find ---------------------------------------------------------------------------------

void LocalTerminalScreen::toggleSearch() {
    m_showSearch = !m_showSearch;
    if (!m_showSearch) {
        if (Pty *p = activePty(); p && p->controller()) p->controller()->clear();
        m_matches.clear();
        m_matchIndex = -1;
    }
    refreshFeatureBars();
    if (m_showSearch) {
        afterFrame([this] {
            if (m_showSearch) m_searchField->setFocus(Qt::OtherFocusReason);
        });
    } else if (Pty *p = activePty(); p && p->focusNode()) {
        p->focusNode()->requestFocus(); // typing goes on in the pane that was searched
    }
}

void LocalTerminalScreen::runSearch() {
    m_matches.clear();
    m_matchIndex = -1;
    Pty *pane = activePty();
    const QString query = m_searchField ? m_searchField->text() : QString();
    if (pane && pane->terminal()) {
        m_matches = TerminalCopyUtil::findLines(*pane->terminal(), query);
        m_matchesDropped = pane->terminal()->droppedLineCount();
    }
    if (!m_matches.isEmpty()) {
        m_matchIndex = int(m_matches.size()) - 1;
        applyMatch(pane);
    }
    refreshSearchBar();
}

void LocalTerminalScreen::gotoMatch(int step) {
    Pty *pane = activePty();
    if (m_matches.isEmpty() || !pane) return;
    const int n = int(m_matches.size());
    m_matchIndex = ((m_matchIndex + step) % n + n) % n;
    applyMatch(pane);
    refreshSearchBar();
}

void LocalTerminalScreen::applyMatch(Pty *pane) {
    if (!pane || !pane->terminal() || !pane->controller() || m_matchIndex < 0 || m_matchIndex >= m_matches.size()) return;
    TerminalEmulator *term = pane->terminal();
    // Lines that dropped off the scroll-back since the search moved the rest up; a matched line
    // that dropped off itself is gone and selects nothing.
    const qint64 shift = qint64(term->droppedLineCount() - m_matchesDropped);
    const qint64 line = m_matches[m_matchIndex] - shift;
    if (line < 0 || line >= term->lineCount()) return;
    // Selected and scrolled into view, as in the SSH terminal: a match off screen must show.
    if (lterm::PaneView *view = paneView(pane->id()); view && view->source() == pane)
        view->revealFoundLine(int(line));
    else
        pane->controller()->setSelection(TerminalRange{{0, int(line)}, {term->columns(), int(line)}});
}

// ---- broadcast ----------------------------------------------------------------------------

ActiveSessionProvider *LocalTerminalScreen::sessionRegistry() const {
    if (m_options.sessions) return m_options.sessions;
    if (StoreRegistry *r = StoreRegistry::current()) return &r->get<ActiveSessionProvider>();
    return nullptr;
}

void LocalTerminalScreen::toggleBroadcast() { setBroadcastShown(!m_showBroadcast); }

void LocalTerminalScreen::setBroadcastShown(bool shown) {
    m_showBroadcast = shown;
    refreshFeatureBars();
    if (shown)
        afterFrame([this] {
            if (m_showBroadcast) m_bcField->setFocus(Qt::OtherFocusReason);
        });
}

void LocalTerminalScreen::setBcScope(BcScope scope) {
    m_bcScope = scope;
    refreshBroadcastBar();
}

void LocalTerminalScreen::setBcIncludeSsh(bool on) {
    m_bcIncludeSsh = on;
    refreshBroadcastBar();
}

QList<Pty *> LocalTerminalScreen::broadcastTargets() const {
    QList<Pty *> out;
    if (m_bcScope == BcScope::thisTab) {
        if (Tab *tab = currentTab()) out = tab->panes();
        return out;
    }
    for (const auto &t : *m_tabs) out << t->panes();
    return out;
}

QList<std::shared_ptr<SshTerminalSession>> LocalTerminalScreen::sshBroadcastTargets() const {
    QList<std::shared_ptr<SshTerminalSession>> out;
    if (!m_bcIncludeSsh) return out;
    if (ActiveSessionProvider *registry = sessionRegistry())
        for (const auto &s : registry->allSshSessions())
            if (s && s->isConnected()) out << s;
    return out;
}

int LocalTerminalScreen::openSshCount() const {
    ActiveSessionProvider *registry = sessionRegistry();
    return registry ? int(registry->allSshSessions().size()) : 0;
}

void LocalTerminalScreen::sendBroadcast() {
    if (!m_bcField) return;
    const QString text = m_bcField->text();
    if (text.trimmed().isEmpty()) return;
    int sent = 0;
    for (Pty *p : broadcastTargets())
        if (p->sendLine(text)) ++sent;
    for (const auto &s : sshBroadcastTargets()) {
        ++sent;
        if (s->shell()) s->writeToShell((text + QLatin1Char('\n')).toUtf8());
    }
    m_bcField->clear();
    toast(tr_("sshterm_broadcast_sent_prefix") + QString::number(sent) + tr_("sshterm_broadcast_sent_suffix"));
}

// ---- tool bar -----------------------------------------------------------------------------

QList<QPushButton *> LocalTerminalScreen::featureActions() {
    const auto &c = AppTheme::colors();
    QList<QPushButton *> out;
    m_snippetsButton = Kit::iconButton(QStringLiteral("code"), c.onSurfaceVariant, tr_("sshterm_snippets_title"), 18, this);
    m_snippetsButton->setObjectName(QStringLiteral("ltermSnippets"));
    connect(m_snippetsButton, &QPushButton::clicked, this, [this] { (void)openSnippets(); });
    out << m_snippetsButton;

    m_aiButton = Kit::iconButton(QStringLiteral("auto_awesome"), c.onSurfaceVariant, tr_("sshterm_ai_cmd_title"), 18, this);
    m_aiButton->setObjectName(QStringLiteral("ltermAiMenu"));
    m_aiButton->setStyleSheet(m_aiButton->styleSheet() + QStringLiteral(" QPushButton::menu-indicator { image: none; width: 0; }"));
    auto *ai = new QMenu(m_aiButton);
    ai->setObjectName(QStringLiteral("ltermAiMenuList"));
    ai->addAction(MaterialIcons::icon(QStringLiteral("terminal"), c.onSurface, 16), tr_("sshterm_ai_cmd_title"))->setData(QStringLiteral("aiCmd"));
    ai->addAction(MaterialIcons::icon(QStringLiteral("psychology"), c.onSurface, 16), tr_("sshterm_ai_explain_title"))
        ->setData(QStringLiteral("aiExplain"));
    connect(ai, &QMenu::triggered, this, [this](QAction *a) {
        if (a->data().toString() == QLatin1String("aiCmd"))
            (void)openAiCommand();
        else if (a->data().toString() == QLatin1String("aiExplain"))
            (void)explainOutput();
    });
    m_aiButton->setMenu(ai);
    out << m_aiButton;

    m_findButton = Kit::iconButton(QStringLiteral("search"), c.onSurfaceVariant, tr_("sshterm_search_hint"), 18, this);
    m_findButton->setObjectName(QStringLiteral("ltermFind"));
    connect(m_findButton, &QPushButton::clicked, this, [this] { toggleSearch(); });
    out << m_findButton;

    m_moreButton = Kit::iconButton(QStringLiteral("more_vert"), c.onSurfaceVariant, QString(), 18, this);
    m_moreButton->setObjectName(QStringLiteral("ltermMore"));
    connect(m_moreButton, &QPushButton::clicked, this, [this] {
        QMenu *menu = moreMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_moreButton->mapToGlobal(QPoint(0, m_moreButton->height())));
    });
    out << m_moreButton;
    return out;
}

QMenu *LocalTerminalScreen::moreMenu() const {
    auto *self = const_cast<LocalTerminalScreen *>(this);
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(self);
    menu->setObjectName(QStringLiteral("ltermMoreMenu"));
    const auto add = [menu](const QString &icon, const QColor &color, const QString &text, const QString &value) {
        QAction *a = menu->addAction(MaterialIcons::icon(icon, color, 16), text);
        a->setData(value);
        return a;
    };
    const auto check = [](QAction *a, bool on) {
        a->setCheckable(true);
        a->setChecked(on);
    };
    add(QStringLiteral("dns"), AccentColors::kGreen, tr_("lterm_ssh_split_right"), QStringLiteral("sshpane"));
    menu->addSeparator();
    check(add(QStringLiteral("campaign"), m_showBroadcast ? c.primary : c.onSurfaceVariant, tr_("sshterm_broadcast"), QStringLiteral("broadcast")),
          m_showBroadcast);
    const bool monitor = monitorShown();
    check(add(QStringLiteral("monitor_heart"), monitor ? c.primary : c.onSurfaceVariant, tr_("sshterm_monitor"), QStringLiteral("monitor")),
          monitor);
    Pty *active = activePty();
    const bool recording = active && active->recording();
    if (recording)
        add(QStringLiteral("stop"), AccentColors::kRed, tr_("sshterm_record_stop"), QStringLiteral("record"));
    else
        add(QStringLiteral("fiber_manual_record"), c.onSurfaceVariant, tr_("sshterm_record"), QStringLiteral("record"));
    add(QStringLiteral("save"), c.onSurfaceVariant, tr_("sshterm_record_save"), QStringLiteral("savelog"));
    menu->addSeparator();
    add(QStringLiteral("text_fields"), c.onSurfaceVariant, tr_("lterm_font_title") + u'\t' + keyHint(Intent::font, 1) + QStringLiteral(" / ") + keyHint(Intent::font, -1), QStringLiteral("font"));
    add(QStringLiteral("bolt"), c.onSurfaceVariant, tr_("lterm_palette_title") + u'\t' + keyHint(Intent::palette), QStringLiteral("palette"));
    add(QStringLiteral("edit"), c.onSurfaceVariant, tr_("lterm_rename_tab"), QStringLiteral("renametab"));
    const bool notify = m_watch->notifyDone();
    check(add(notify ? QStringLiteral("notifications_active") : QStringLiteral("notifications_off"), notify ? c.primary : c.onSurfaceVariant,
              tr_("lterm_notify_done"), QStringLiteral("notify")),
          notify);
    const bool zoomed = m_zoomedPaneId.has_value();
    add(zoomed ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen"), c.onSurfaceVariant,
        tr_(zoomed ? "lterm_unzoom" : "lterm_zoom") + u'\t' + keyHint(Intent::zoomPane), QStringLiteral("zoom"));
    QPointer<LocalTerminalScreen> guard(self);
    connect(menu, &QMenu::triggered, self, [guard](QAction *a) {
        if (guard) guard->runMoreAction(a->data().toString());
    });
    return menu;
}

void LocalTerminalScreen::runMoreAction(const QString &value) {
    if (value == QLatin1String("sshpane")) {
        if (Pty *p = activePty()) (void)splitPaneSsh(p->id(), Dir::right);
    } else if (value == QLatin1String("broadcast")) {
        toggleBroadcast();
    } else if (value == QLatin1String("monitor")) {
        toggleMonitor();
    } else if (value == QLatin1String("record")) {
        toggleRecordActive();
    } else if (value == QLatin1String("savelog")) {
        (void)saveActiveLog();
    } else if (value == QLatin1String("font")) {
        (void)openFontDialog();
    } else if (value == QLatin1String("palette")) {
        (void)openPalette();
    } else if (value == QLatin1String("renametab")) {
        renameTab(m_index);
    } else if (value == QLatin1String("notify")) {
        m_watch->toggleNotifyDone();
    } else if (value == QLatin1String("zoom")) {
        toggleZoom();
    }
}

// ---- palette ------------------------------------------------------------------------------

QList<PaletteItem> LocalTerminalScreen::paletteEntries() {
    const auto &c = AppTheme::colors();
    QList<PaletteItem> out;
    const auto fixed = [&](const QString &label, const QString &hint, const QString &icon, const QColor &color, std::function<QFuture<void>()> action) {
        PaletteItem item;
        item.label = hint.isEmpty() ? label : label + QStringLiteral("  ") + hint;
        item.icon = icon;
        item.color = color;
        item.action = std::move(action);
        out << item;
    };
    Pty *active = activePty();
    const bool recording = active && active->recording();
    fixed(tr_("lterm_new_tab"), keyHint(Intent::newTab), QStringLiteral("add"), c.primary, [this] {
        addTab();
        return done();
    });
    fixed(tr_("lterm_split_pick_title"), keyHint(Intent::splitPick), QStringLiteral("vertical_split"), c.primary, [this] {
        splitActivePane();
        return done();
    });
    fixed(tr_("lterm_dir_right"), keyHint(Intent::splitDir, int(Dir::right)), QStringLiteral("arrow_forward"), c.primary, [this] {
        splitActivePane(Dir::right);
        return done();
    });
    fixed(tr_("lterm_dir_bottom"), keyHint(Intent::splitDir, int(Dir::bottom)), QStringLiteral("arrow_downward"), c.primary, [this] {
        splitActivePane(Dir::bottom);
        return done();
    });
    fixed(tr_("lterm_zoom"), keyHint(Intent::zoomPane), QStringLiteral("fullscreen"), c.primary, [this] {
        toggleZoom();
        return done();
    });
    fixed(tr_("lterm_close_panel"), keyHint(Intent::closePane), QStringLiteral("close"), c.error, [this] {
        closeActivePane();
        return done();
    });
    fixed(tr_("sshterm_search_hint"), keyHint(Intent::find), QStringLiteral("search"), c.primary, [this] {
        toggleSearch();
        return done();
    });
    fixed(tr_("lterm_startup_cmd_title"), QString(), QStringLiteral("play_circle"), c.primary, [this] {
        Pty *p = activePty();
        return p ? editStartupCmd(p->id()) : done();
    });
    fixed(tr_("lterm_rename_tab"), QString(), QStringLiteral("edit"), c.primary, [this] {
        renameTab(m_index);
        return done();
    });
    fixed(tr_("lterm_font_title"), QString(), QStringLiteral("text_fields"), c.primary, [this] { return openFontDialog(); });
    fixed(tr_("sshterm_broadcast"), QString(), QStringLiteral("campaign"), AccentColors::kAmber, [this] {
        toggleBroadcast();
        return done();
    });
    fixed(tr_("sshterm_monitor"), QString(), QStringLiteral("monitor_heart"), c.primary, [this] {
        toggleMonitor();
        return done();
    });
    fixed(tr_(recording ? "sshterm_record_stop" : "sshterm_record"), QString(),
          recording ? QStringLiteral("stop") : QStringLiteral("fiber_manual_record"), AccentColors::kRed, [this] {
              toggleRecordActive();
              return done();
          });
    fixed(tr_("sshterm_record_save"), QString(), QStringLiteral("save"), c.primary, [this] { return saveActiveLog(); });
    fixed(tr_("lterm_save_layout_short").arg(keyHint(Intent::save)), keyHint(Intent::save), QStringLiteral("bookmark_add"), AccentColors::kGreen,
          [this] { return saveOrUpdate(); });

    for (const lterm::SavedLayout &layout : m_layouts) {
        PaletteItem item;
        item.label = layout.name;
        item.icon = QStringLiteral("bookmarks");
        item.color = AccentColors::kGreen;
        item.group = tr_("lterm_palette_layouts");
        item.action = [this, layout] { return restoreLayout(layout); };
        out << item;
    }
    for (const lterm::SshPick &pick : sshPicks()) {
        PaletteItem item;
        item.label = pick.label + QStringLiteral(" · ") + pick.subtitle;
        item.icon = QStringLiteral("dns");
        item.color = AccentColors::kGreen;
        item.group = QStringLiteral("SSH");
        item.action = [this, pick] {
            Pty *p = activePty();
            Tab *tab = currentTab();
            if (!p || !tab) return done();
            tab->split(p->id(), Dir::right, std::nullopt, pick.profile, pick.key);
            renderTab(tab);
            rebuildStrip();
            focusPane(tab, tab->lastSplitPaneId);
            return done();
        };
        out << item;
    }
    return out;
}

QFuture<void> LocalTerminalScreen::openPalette() {
    lterm::Done finished;
    QPointer<LocalTerminalScreen> self(this);
    // The snippet store's entries join the palette once it has read them; an unreadable store
    // gives none.
    const QString group = tr_("sshterm_snippets_title");
    QFuture<QList<PaletteItem>> snippets =
        async::recover(SshSnippetStore::load(), [](const std::exception &) { return QList<SshSnippet>(); })
            .then(this,
                  [self, group](const QList<SshSnippet> &all) {
                      QList<PaletteItem> out;
                      for (const SshSnippet &snippet : all) {
                          PaletteItem item;
                          item.label = snippet.title;
                          item.icon = QStringLiteral("code");
                          item.color = AccentColors::kViolet;
                          item.group = group;
                          item.keywords = snippet.command;
                          const QString command = snippet.command;
                          item.action = [self, command] { return self ? self->runSnippetCommand(command) : done(); };
                          out << item;
                      }
                      return out;
                  });
    lterm::PaletteDialog::ask(this, paletteEntries(), snippets).then(this, [self, finished](const std::optional<PaletteItem> &item) {
        if (!self || !item || !item->action) return finished();
        item->action().then(self, [finished] { finished(); }).onFailed([finished] { finished(); });
    });
    return finished.future();
}

// ---- snippets and AI ----------------------------------------------------------------------

QFuture<void> LocalTerminalScreen::openSnippets() {
    lterm::Done finished;
    QPointer<LocalTerminalScreen> self(this);
    showSnippetsSheet(this, AppTheme::colors().primary).then(this, [self, finished](const std::optional<QString> &command) {
        if (!self || !command) return finished();
        self->runSnippetCommand(*command).then([finished] { finished(); });
    });
    return finished.future();
}

QFuture<void> LocalTerminalScreen::runSnippetCommand(const QString &command) {
    QPointer<LocalTerminalScreen> self(this);
    // The pane is looked up when the text is ready: the one active then.
    const auto type = [self](const QString &text) {
        if (!self) return;
        if (Pty *p = self->activePty()) p->writeLine(text);
    };
    const QStringList names = extractSnippetVars(command);
    if (names.isEmpty()) {
        type(command);
        return done();
    }
    lterm::Done finished;
    showVariablePromptDialog(this, names).then(this, [type, command, finished](const std::optional<SnippetVarValues> &values) {
        if (values) type(applySnippetVars(command, *values));
        finished();
    });
    return finished.future();
}

AiAssistantProvider *LocalTerminalScreen::aiOrToast() {
    AiAssistantProvider *ai = m_options.ai;
    if (!ai)
        if (StoreRegistry *r = StoreRegistry::current()) ai = &r->get<AiAssistantProvider>();
    if (ai && ai->hasApiKey()) return ai;
    toast(tr_("sshterm_ai_no_key"));
    return nullptr;
}

QFuture<QString> LocalTerminalScreen::generateCommand(const QString &request) {
    AiAssistantProvider *ai = m_options.ai;
    if (!ai)
        if (StoreRegistry *r = StoreRegistry::current()) ai = &r->get<AiAssistantProvider>();
    if (!ai) return async::failed<QString>(QStringLiteral("API Key belum diset. Silakan atur di Settings → AI Assistant."));
    return AiService::sendMessage(ai->activeConfig(), {AiMessage::user(request)}, kCommandPrompt);
}

QFuture<void> LocalTerminalScreen::openAiCommand() {
    if (!aiOrToast()) return done();
    lterm::Done finished;
    QPointer<LocalTerminalScreen> self(this);
    const AiCommandGenerator generate = [self](const QString &request) {
        return self ? self->generateCommand(request) : async::failed<QString>(QStringLiteral("closed"));
    };
    // Typed only once the user accepted it in the dialog, into the pane active at that moment.
    showAiCommandDialog(this, generate).then(this, [self, finished](const std::optional<QString> &command) {
        if (self && command)
            if (Pty *p = self->activePty()) p->writeLine(*command);
        finished();
    });
    return finished.future();
}

QFuture<void> LocalTerminalScreen::explainOutput() {
    AiAssistantProvider *ai = aiOrToast();
    Pty *pane = activePty();
    if (!ai || !pane || !pane->terminal()) return done();
    QString text;
    if (pane->controller() && pane->controller()->hasSelection())
        text = TerminalCopyUtil::terminalSelectionText(*pane->terminal(), *pane->controller()->selection());
    if (text.trimmed().isEmpty()) text = TerminalCopyUtil::terminalScreenText(*pane->terminal());
    if (text.trimmed().isEmpty()) {
        toast(tr_("sshterm_ai_explain_empty"));
        return done();
    }
    if (text.size() > kExplainLimit) text = text.right(kExplainLimit);
    QFuture<QString> answer = AiService::sendMessage(
        ai->activeConfig(), {AiMessage::user(QStringLiteral("Explain this terminal output/error and suggest a fix:\n\n") + text)}, kExplainPrompt);
    return showAiResultSheet(this, answer, tr_("sshterm_ai_explain_title"));
}

// ---- recording ----------------------------------------------------------------------------

void LocalTerminalScreen::toggleRecordActive() {
    Pty *pane = activePty();
    if (!pane) return;
    if (pane->recording())
        pane->stopRecording();
    else
        pane->startRecording();
    refreshRecording();
    toast(tr_(pane->recording() ? "sshterm_record_on" : "sshterm_record_stop"));
}

QFuture<void> LocalTerminalScreen::saveActiveLog() {
    Pty *pane = activePty();
    if (!pane || !pane->hasRecordedLog()) {
        toast(tr_("sshterm_record_empty"));
        return done();
    }
    const QString text = pane->recordedLog();
    FilePicker::Options options;
    options.startIn = QStringLiteral("local-terminal-") + pane->label() + QStringLiteral(".log");
    lterm::Done finished;
    QPointer<LocalTerminalScreen> self(this);
    auto copied = [self, text] {
        if (!self) return;
        QApplication::clipboard()->setText(text);
        self->toast(tr_("sshterm_log_copied"));
    };
    FilePicker::saveFile(this, tr_("sshterm_record_save"), options)
        .then(this,
              [self, text, copied, finished](const std::optional<QString> &path) {
                  if (!self || !path) return finished();
                  QSaveFile file(*path);
                  const QByteArray bytes = text.toUtf8();
                  if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
                      self->toast(tr_("sshterm_record_saved"));
                  else
                      copied();
                  finished();
              })
        .onFailed(this, [copied, finished] {
            copied();
            finished();
        });
    return finished.future();
}
