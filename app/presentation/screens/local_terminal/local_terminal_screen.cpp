#include "presentation/screens/local_terminal/local_terminal_screen.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/l10n/key_hint.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/local_terminal/job_watch.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/ssh_pane_session.h"
#include "domain/services/local_terminal/tab.h"
#include "presentation/screens/local_terminal/local_terminal_dialogs.h"
#include "platform/pseudo_terminal.h"
#include "platform/window_launcher.h"
#include "presentation/widgets/terminal/local_monitor_header.h"
#include "presentation/screens/local_terminal/local_pane_view.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/terminal/pane_chrome.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/terminal/terminal_view.h"
#include "services/notifications/desktop_notifier.h"
#include "services/system/local_monitor_figures.h"

using lterm::Dir;
using lterm::Pty;
using lterm::Tab;

namespace lterm {
TabList &globalTabs() {
    static TabList tabs; // never disposed: the shells live as long as the application
    return tabs;
}
} // namespace lterm

namespace {

const char *const kTabDragMime = "application/x-wrenfold-lterm-tab";

// One tab header: icon, the job dot, the name, the key chip and the close icon; a click
// selects, a double click renames, a 200 ms press starts dragging it onto another header.
class TerminalTabHeader : public QWidget {
public:
    TerminalTabHeader(int index, Tab *tab, bool selected, LocalTerminalScreen *screen, QWidget *parent)
        : QWidget(parent), m_index(index), m_selected(selected), m_screen(screen), m_name(tab->name) {
        setObjectName(QStringLiteral("ltermTabHeader"));
        setAcceptDrops(true);
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 3, 6, 5);
        row->setSpacing(5);
        row->addWidget(Kit::iconLabel(QStringLiteral("terminal"), c.secondary, 13, this));
        if (tab->jobDone && !selected) {
            auto *dot = new QWidget(this);
            dot->setObjectName(QStringLiteral("ltermTabJobDot"));
            dot->setFixedSize(6, 6);
            dot->setStyleSheet(QStringLiteral("background: #22C55E; border-radius: 3px;"));
            row->addWidget(dot);
        }
        auto *name = Kit::label(tab->name, selected ? c.onSurface : c.onSurfaceVariant, 11,
                                selected ? QFont::DemiBold : QFont::Normal, this);
        name->setObjectName(QStringLiteral("ltermTabName"));
        row->addWidget(name);
        if (index < 9) {
            Kit::BadgeLook look;
            look.tint = 0.10;
            look.border = AppTheme::withOpacity(c.primary, 0.20);
            look.radius = 4;
            look.padX = 3;
            look.padY = 0;
            QLabel *chip = Kit::badge(LocalTerminalScreen::keyHint(LocalTerminalScreen::Intent::tab, index), AppTheme::withOpacity(c.primary, 0.6), 8,
                                      QFont::Normal, look, this);
            QFont mono = AppTheme::monospaceFont();
            mono.setPixelSize(8);
            chip->setFont(mono);
            chip->setFixedHeight(14);
            chip->setAlignment(Qt::AlignCenter);
            row->addWidget(chip);
        }
        auto *close = new QPushButton(this);
        close->setObjectName(QStringLiteral("ltermTabClose"));
        close->setFocusPolicy(Qt::NoFocus);
        close->setFixedSize(16, 16);
        close->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 12));
        close->setIconSize(QSize(12, 12));
        close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                                            "QPushButton:hover { background: %1; }")
                                 .arg(AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.1))));
        QPointer<LocalTerminalScreen> s(screen);
        const int i = index;
        connect(close, &QPushButton::clicked, this, [s, i] {
            if (s) s->closeTab(i);
        });
        row->addWidget(close);
        for (int k = 0; k < row->count(); ++k)
            if (QWidget *w = row->itemAt(k)->widget()) row->setAlignment(w, Qt::AlignVCenter);
        m_hold.setSingleShot(true);
        m_hold.setInterval(200);
        connect(&m_hold, &QTimer::timeout, this, [this] { m_armed = true; });
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        if (m_dragging) p.setOpacity(0.3);
        if (m_dropHover) {
            p.fillRect(rect(), AppTheme::withOpacity(c.secondary, 0.08));
            p.fillRect(QRect(0, 0, 2, height()), c.secondary);
        }
        if (m_selected) p.fillRect(QRect(0, height() - 2, width(), 2), c.secondary);
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() != Qt::LeftButton) return;
        m_pressAt = e->position().toPoint();
        m_armed = false;
        m_hold.start();
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!m_armed || !(e->buttons() & Qt::LeftButton)) return;
        m_armed = false;
        startDrag();
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        m_hold.stop();
        m_armed = false;
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_screen) m_screen->selectTab(m_index);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && m_screen) m_screen->renameTab(m_index);
    }
    void dragEnterEvent(QDragEnterEvent *e) override {
        bool ok = false;
        const int from = e->mimeData()->data(QString::fromLatin1(kTabDragMime)).toInt(&ok);
        if (!ok || from == m_index) return e->ignore();
        e->acceptProposedAction();
        m_dropHover = true;
        update();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override {
        m_dropHover = false;
        update();
    }
    void dropEvent(QDropEvent *e) override {
        m_dropHover = false;
        update();
        bool ok = false;
        const int from = e->mimeData()->data(QString::fromLatin1(kTabDragMime)).toInt(&ok);
        if (!ok || from == m_index) return e->ignore();
        e->acceptProposedAction();
        QPointer<LocalTerminalScreen> s(m_screen);
        const int to = m_index;
        // After the drag has ended: the reorder replaces this header.
        QTimer::singleShot(0, s, [s, from, to] {
            if (s) s->reorderTab(from, to);
        });
    }

private:
    void startDrag() {
        QPointer<TerminalTabHeader> self(this);
        auto *drag = new QDrag(this);
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(kTabDragMime), QByteArray::number(m_index));
        drag->setMimeData(mime);
        PaneChrome::DragChip chip;
        chip.font = Kit::labelFont(11, QFont::Bold);
        chip.box = QSizeF(QFontMetrics(chip.font).horizontalAdvance(m_name) + 40, 28);
        chip.fill = AppTheme::colors().secondary;
        chip.shadow = QColor(0, 0, 0, 60);
        chip.icon = QStringLiteral("drag_handle");
        chip.label = m_name;
        chip.margin = QPointF(4, 4);
        drag->setPixmap(PaneChrome::paintDragChip(chip, devicePixelRatioF()));
        m_dragging = true;
        update();
        drag->exec(Qt::MoveAction);
        if (self) {
            m_dragging = false;
            update();
        }
    }

    int m_index;
    bool m_selected;
    QPointer<LocalTerminalScreen> m_screen;
    QString m_name;
    QTimer m_hold;
    QPoint m_pressAt;
    bool m_armed = false;
    bool m_dragging = false;
    bool m_dropHover = false;
};

QKeyCombination combo(Qt::KeyboardModifiers mods, Qt::Key key) { return QKeyCombination(mods, key); }

} // namespace

const QList<LocalTerminalScreen::Shortcut> &LocalTerminalScreen::shortcuts() {
    static const QList<Shortcut> table = [] {
        QList<Shortcut> t;
        const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
        const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
        const Qt::KeyboardModifiers alt = Qt::AltModifier;
#if defined(Q_OS_MACOS)
        // Qt's Control is the Command key there, and Meta the Control key.
        const Qt::KeyboardModifiers cmd = Qt::ControlModifier;
        const Qt::KeyboardModifiers mctl = Qt::MetaModifier;
        for (int i = 0; i < 9; ++i) t << Shortcut{combo(mctl, Qt::Key(Qt::Key_1 + i)), Intent::tab, i};
        for (auto m : {cmd, mctl}) {
            t << Shortcut{combo(m, Qt::Key_S), Intent::save} << Shortcut{combo(m, Qt::Key_F), Intent::find}
              << Shortcut{combo(m, Qt::Key_T), Intent::newTab} << Shortcut{combo(m | shift, Qt::Key_T), Intent::splitPick};
        }
        t << Shortcut{combo(cmd, Qt::Key_D), Intent::splitDir, int(Dir::right)}
          << Shortcut{combo(mctl | alt, Qt::Key_D), Intent::splitDir, int(Dir::right)}
          << Shortcut{combo(cmd | shift, Qt::Key_D), Intent::splitDir, int(Dir::bottom)}
          << Shortcut{combo(mctl | shift | alt, Qt::Key_D), Intent::splitDir, int(Dir::bottom)};
        for (auto m : {cmd | alt, mctl | alt}) {
            t << Shortcut{combo(m, Qt::Key_Up), Intent::focusPane, int(Dir::top)}
              << Shortcut{combo(m, Qt::Key_Down), Intent::focusPane, int(Dir::bottom)}
              << Shortcut{combo(m, Qt::Key_Left), Intent::focusPane, int(Dir::left)}
              << Shortcut{combo(m, Qt::Key_Right), Intent::focusPane, int(Dir::right)};
        }
        t << Shortcut{combo(cmd, Qt::Key_Equal), Intent::font, 1} << Shortcut{combo(cmd | shift, Qt::Key_Equal), Intent::font, 1}
          << Shortcut{combo(cmd | shift, Qt::Key_Plus), Intent::font, 1} << Shortcut{combo(mctl, Qt::Key_Equal), Intent::font, 1};
        for (auto m : {cmd, mctl}) {
            t << Shortcut{combo(m, Qt::Key_Minus), Intent::font, -1} << Shortcut{combo(m, Qt::Key_0), Intent::font, 0}
              << Shortcut{combo(m | shift, Qt::Key_P), Intent::palette}
              << Shortcut{combo(m | shift, Qt::Key_Return), Intent::zoomPane}
              << Shortcut{combo(m | shift, Qt::Key_Enter), Intent::zoomPane};
        }
        t << Shortcut{combo(cmd, Qt::Key_W), Intent::closePane} << Shortcut{combo(mctl | shift, Qt::Key_W), Intent::closePane}
          << Shortcut{combo(cmd | shift, Qt::Key_W), Intent::closeTab};
#else
        // Without a Command key: plain Ctrl+S, Ctrl+F and Ctrl+T stay the shell's (flow control,
        // forward-char, transpose); save, find and new tab are Ctrl+Shift rows, and close tab
        // moves to Ctrl+Shift+Alt+W since Ctrl+Shift+W closes the pane.
        for (int i = 0; i < 9; ++i) t << Shortcut{combo(ctrl, Qt::Key(Qt::Key_1 + i)), Intent::tab, i};
        t << Shortcut{combo(ctrl | shift, Qt::Key_S), Intent::save} << Shortcut{combo(ctrl | shift, Qt::Key_F), Intent::find}
          << Shortcut{combo(ctrl | shift, Qt::Key_N), Intent::newTab}
          << Shortcut{combo(ctrl | shift, Qt::Key_T), Intent::splitPick}
          << Shortcut{combo(ctrl | alt, Qt::Key_D), Intent::splitDir, int(Dir::right)}
          << Shortcut{combo(ctrl | shift | alt, Qt::Key_D), Intent::splitDir, int(Dir::bottom)}
          << Shortcut{combo(ctrl | alt, Qt::Key_Up), Intent::focusPane, int(Dir::top)}
          << Shortcut{combo(ctrl | alt, Qt::Key_Down), Intent::focusPane, int(Dir::bottom)}
          << Shortcut{combo(ctrl | alt, Qt::Key_Left), Intent::focusPane, int(Dir::left)}
          << Shortcut{combo(ctrl | alt, Qt::Key_Right), Intent::focusPane, int(Dir::right)}
          << Shortcut{combo(ctrl, Qt::Key_Equal), Intent::font, 1} << Shortcut{combo(ctrl, Qt::Key_Minus), Intent::font, -1}
          << Shortcut{combo(ctrl, Qt::Key_0), Intent::font, 0} << Shortcut{combo(ctrl | shift, Qt::Key_P), Intent::palette}
          << Shortcut{combo(ctrl | shift, Qt::Key_Return), Intent::zoomPane}
          << Shortcut{combo(ctrl | shift, Qt::Key_Enter), Intent::zoomPane}
          << Shortcut{combo(ctrl | shift, Qt::Key_W), Intent::closePane}
          << Shortcut{combo(ctrl | shift | alt, Qt::Key_W), Intent::closeTab};
#endif
        return t;
    }();
    return table;
}

QString LocalTerminalScreen::keyHint(Intent intent, std::optional<int> arg) {
    for (const Shortcut &s : shortcuts())
        if (s.intent == intent && (!arg || s.arg == *arg)) return KeyHint::of(s.keys);
    return {};
}

LocalTerminalScreen::LocalTerminalScreen(QWidget *parent) : LocalTerminalScreen(Options{}, parent) {}

LocalTerminalScreen::LocalTerminalScreen(Options options, QWidget *parent) : QWidget(parent), m_options(std::move(options)) {
    setObjectName(QStringLiteral("localTerminalScreen"));
    setFocusPolicy(Qt::StrongFocus);
    if (m_options.embedded) {
        m_tabs = &m_ownTabs;
        m_ownTabs.push_back(makeTab(QStringLiteral("Terminal 1")));
    } else {
        m_tabs = &lterm::globalTabs();
        if (m_tabs->empty())
            m_tabs->push_back(std::make_unique<Tab>(QStringLiteral("Terminal 1"), std::nullopt, m_options.shell));
    }

    QPointer<LocalTerminalScreen> self(this);
    lterm::JobWatch::Hooks hooks;
    hooks.tabs = [self] {
        QList<Tab *> out;
        if (self)
            for (const auto &t : *self->m_tabs) out << t.get();
        return out;
    };
    hooks.selectedTab = [self] { return self ? self->currentTab() : nullptr; };
    hooks.mounted = [self] { return !self.isNull(); };
    hooks.toast = [self](const QString &text) {
        if (self) self->toast(text);
    };
    hooks.rebuild = [self] {
        if (self) self->rebuildStrip();
    };
    hooks.notify = [](const QString &id, const QString &title, const QString &body) { DesktopNotifier().notify(id, title, body); };
    m_watch = std::make_unique<lterm::JobWatch>(hooks);
    m_watch->setPeriodMs(m_options.pollMs);
    m_watch->setLongJobMs(m_options.longJobMs);

    auto figures = std::make_shared<LocalMonitorFigures>();
    m_monitor = std::make_unique<lterm::LocalMonitor>([figures] { return figures->sample(); });
    connect(m_monitor.get(), &lterm::LocalMonitor::changed, this, [this] { refreshFeatureBars(); });

    // SSH panes run the SSH terminal's session, unless another type is registered (tests).
    lterm::useSshTerminalSessions();
    build();
    installShortcuts();
    loadFontPrefs();
    rebuild();
    (void)loadLayouts();
    if (ActiveSessionProvider *registry = sessionRegistry())
        connect(registry, &Store::changed, this, [this] { refreshBroadcastBar(); });
    m_watch->start();
}

LocalTerminalScreen::~LocalTerminalScreen() {
    m_watch->stop();
    for (QShortcut *s : m_shortcuts) s->setEnabled(false);
    // Embedded: the shells end with the screen. Stand-alone: they keep running in the global list.
    if (m_options.embedded)
        for (const auto &t : m_ownTabs) t->dispose();
}

std::unique_ptr<Tab> LocalTerminalScreen::makeTab(const QString &name) const {
    return std::make_unique<Tab>(name, m_options.home, m_options.shell);
}

Tab *LocalTerminalScreen::currentTab() const {
    if (m_tabs->empty()) return nullptr;
    return (*m_tabs)[size_t(std::clamp(m_index, 0, int(m_tabs->size()) - 1))].get();
}

Pty *LocalTerminalScreen::activePty() const { return m_watch->activePty(); }

lterm::PaneView *LocalTerminalScreen::paneView(const QString &paneId) const {
    for (lterm::PaneView *v : m_paneViews)
        if (v->pty() && v->pty()->id() == paneId) return v;
    return nullptr;
}

QWidget *LocalTerminalScreen::tabHeader(int index) const {
    return index >= 0 && index < m_headers.size() ? m_headers[index] : nullptr;
}

// ---- view -------------------------------------------------------------------------------

void LocalTerminalScreen::build() {
    const auto &c = AppTheme::colors();
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    m_stripScroll = new QScrollArea(this);
    m_stripScroll->setObjectName(QStringLiteral("ltermTabStripScroll"));
    m_stripScroll->setFrameShape(QFrame::NoFrame);
    m_stripScroll->setWidgetResizable(true);
    m_stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_stripScroll->setFocusPolicy(Qt::NoFocus);
    m_stripScroll->setFixedHeight(32);
    m_strip = new QWidget;
    m_strip->setObjectName(QStringLiteral("ltermTabStrip"));
    m_strip->setAttribute(Qt::WA_StyledBackground);
    m_strip->setStyleSheet(QStringLiteral("#ltermTabStrip { background: transparent; border-bottom: 1px solid %1; }")
                               .arg(AppTheme::css(AppTheme::withOpacity(c.outlineVariant, 0.3))));
    m_stripRow = new QHBoxLayout(m_strip);
    m_stripRow->setContentsMargins(4, 0, 4, 0);
    m_stripRow->setSpacing(0);
    m_stripRow->addStretch(1);
    m_stripScroll->setWidget(m_strip);
    m_stripScroll->viewport()->setAutoFillBackground(false);
    m_stripScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    root->addWidget(m_options.embedded ? buildEmbeddedHeader() : buildAppBar());

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bars = new QWidget(content);
    m_featureBars = new QVBoxLayout(bars);
    m_featureBars->setContentsMargins(0, 0, 0, 0);
    m_featureBars->setSpacing(0);
    m_broadcastBar = buildBroadcastBar();
    m_featureBars->addWidget(m_broadcastBar);
    m_searchBar = buildSearchBar();
    m_featureBars->addWidget(m_searchBar);
    column->addWidget(bars);
    m_pages = new QStackedWidget(content);
    m_pages->setObjectName(QStringLiteral("ltermPages"));
    m_pages->setAttribute(Qt::WA_StyledBackground);
    m_pages->setStyleSheet(QStringLiteral("#ltermPages { background: black; }"));
    column->addWidget(m_pages, 1);
    root->addWidget(content, 1);
}

QList<QPushButton *> LocalTerminalScreen::toolButtons(bool embedded) {
    const auto &c = AppTheme::colors();
    QList<QPushButton *> out = featureActions();
    m_saveButton = Kit::iconButton(QStringLiteral("save"), c.onSurfaceVariant, tr_("lterm_save_layout_short").arg(keyHint(Intent::save)), 18, this);
    m_saveButton->setObjectName(QStringLiteral("ltermSaveLayout"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { (void)saveOrUpdate(); });
    out << m_saveButton;
    if (!embedded) {
        auto *layouts = Kit::iconButton(QStringLiteral("bookmarks"), c.onSurfaceVariant, QStringLiteral("Saved Layouts"), 18, this);
        layouts->setObjectName(QStringLiteral("ltermSavedLayouts"));
        connect(layouts, &QPushButton::clicked, this, [this] { showLayoutsDialog(); });
        m_layoutsButton = layouts;
        // The count of saved layouts over the icon's top right corner.
        Kit::BadgeLook look;
        look.tint = 1.0;
        look.radius = 7;
        look.padX = 3;
        look.padY = 0;
        m_layoutsBadge = Kit::badge(QString(), c.onPrimary, 8, QFont::Bold, look, layouts);
        m_layoutsBadge->setObjectName(QStringLiteral("ltermLayoutsBadge"));
        QFont mono = AppTheme::monospaceFont();
        mono.setPixelSize(8);
        mono.setBold(true);
        m_layoutsBadge->setFont(mono);
        m_layoutsBadge->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 7px; padding: 0 3px;")
                                          .arg(AppTheme::css(c.primary), AppTheme::css(c.onPrimary)));
        m_layoutsBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_layoutsBadge->hide();
        out << layouts;
    }
    auto *split = Kit::iconButton(QStringLiteral("vertical_split"), c.onSurfaceVariant, tr_("lterm_split_pane_sc").arg(keyHint(Intent::splitPick)), 18, this);
    split->setObjectName(QStringLiteral("ltermSplitButton"));
    connect(split, &QPushButton::clicked, this, [this] { splitActivePane(); });
    out << split;
    auto *add = Kit::iconButton(QStringLiteral("add"), c.onSurfaceVariant, tr_("lterm_new_tab") + QStringLiteral("  ") + keyHint(Intent::newTab), 18, this);
    add->setObjectName(QStringLiteral("ltermNewTab"));
    connect(add, &QPushButton::clicked, this, [this] { addTab(); });
    out << add;
    if (!embedded) {
        auto *pop = Kit::iconButton(QStringLiteral("open_in_new"), c.onSurfaceVariant, tr_("lterm_popout_tooltip"), 18, this);
        pop->setObjectName(QStringLiteral("ltermPopOut"));
        connect(pop, &QPushButton::clicked, this, [this] { popOut(); });
        out << pop;
    }
    for (QPushButton *b : out) b->setFocusPolicy(Qt::NoFocus);
    return out;
}

QWidget *LocalTerminalScreen::buildAppBar() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ltermAppBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ltermAppBar { background: %1; }").arg(AppTheme::css(c.surfaceContainerLow)));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(6, 6, 10, 4);
    top->setSpacing(4);
    auto *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, QString(), 20, bar);
    back->setObjectName(QStringLiteral("ltermBack"));
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QPushButton::clicked, this, &LocalTerminalScreen::backRequested);
    top->addWidget(back);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(Kit::caption(QStringLiteral("LOCAL TERMINAL"), c.primary, 10, QFont::Bold, 2, bar));
    // Elided: a narrow window shows the first keys whole and an ellipsis, never a cut chord.
    auto *hint = Kit::styled(new ElidedLabel(tr_("lterm_appbar_hint").arg(keyHint(Intent::newTab), keyHint(Intent::splitPick),
                                                                          keyHint(Intent::palette), keyHint(Intent::closePane),
                                                                          keyHint(Intent::save)),
                                             bar),
                             c.onSurfaceVariant, 9, QFont::Normal);
    hint->setObjectName(QStringLiteral("ltermAppBarHint"));
    titles->addWidget(hint);
    top->addLayout(titles);
    top->addStretch(1);
    m_recording = Kit::label(QStringLiteral("● ") + tr_("sshterm_record_on"), QColor(0xEF4444), 10, QFont::Bold, bar);
    m_recording->setObjectName(QStringLiteral("ltermRecording"));
    m_recording->hide();
    top->addWidget(m_recording);
    for (QPushButton *b : toolButtons(false)) top->addWidget(b);
    column->addLayout(top);
    column->addWidget(m_stripScroll);
    return bar;
}

QWidget *LocalTerminalScreen::buildEmbeddedHeader() {
    const auto &c = AppTheme::colors();
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("ltermEmbeddedHeader"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#ltermEmbeddedHeader { background: %1; }").arg(AppTheme::css(c.surfaceContainerLow)));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 6, 0);
    row->setSpacing(2);
    row->addWidget(m_stripScroll, 1);
    for (QPushButton *b : toolButtons(true)) row->addWidget(b);
    return bar;
}

void LocalTerminalScreen::rebuildStrip() {
    for (QWidget *h : m_headers) {
        h->hide();
        h->deleteLater(); // a header's own click may have started this
    }
    m_headers.clear();
    for (int i = 0; i < int(m_tabs->size()); ++i) {
        auto *h = new TerminalTabHeader(i, (*m_tabs)[size_t(i)].get(), i == m_index, this, m_strip);
        m_stripRow->insertWidget(i, h);
        h->show();
        m_headers << h;
    }
    if (m_saveButton) {
        // Green while the current tab came from a saved layout: saving updates it.
        const bool fromLayout = curLayoutId().has_value();
        const auto &c = AppTheme::colors();
        Kit::setButtonIcon(m_saveButton, QStringLiteral("save"), fromLayout ? QColor(0xFF10B981) : c.onSurfaceVariant, 18);
        m_saveButton->setToolTip((!fromLayout            ? tr_("lterm_save_layout_short")
                                  : m_options.embedded ? tr_("lterm_update_layout_short")
                                                       : tr_("lterm_update_layout_full"))
                                     .arg(keyHint(Intent::save)));
    }
    refreshRecording();
    refreshBroadcastBar();
}

QWidget *LocalTerminalScreen::pageOf(Tab *tab) const {
    for (const auto &[t, page] : m_tabPages)
        if (t == tab) return page;
    return nullptr;
}

void LocalTerminalScreen::renderTab(Tab *tab) {
    QWidget *page = pageOf(tab);
    if (!page) return;
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    Kit::clearLayout(layout);
    m_paneViews.erase(std::remove_if(m_paneViews.begin(), m_paneViews.end(),
                                     [page](lterm::PaneView *v) { return page->isAncestorOf(v); }),
                      m_paneViews.end());

    QPointer<LocalTerminalScreen> self(this);
    lterm::RenderContext rc;
    rc.tab = tab;
    rc.dragPaneId = m_dragPaneId;
    rc.zoomedPaneId = m_zoomedPaneId;
    rc.fontSize = m_fontSize;
    rc.fontFamily = fontFamily();
    rc.onDragStart = [self](const QString &id) {
        if (self) self->setDragPane(id);
    };
    rc.onDragEnd = [self] {
        if (self) self->setDragPane(std::nullopt);
    };
    rc.closePane = [self](const QString &id) {
        if (self) self->closePane(id);
    };
    rc.onDrop = [self](const QString &id, Dir d) {
        if (self) self->onDrop(id, d);
    };
    rc.splitPane = [self](const QString &id, Dir d) {
        if (self) self->splitPane(id, d);
    };
    rc.toggleZoom = [self] {
        if (self) self->toggleZoom();
    };
    rc.onSshAction = [self](const QString &id, const QString &action) {
        if (self) self->onPaneSshAction(id, action);
    };
    rc.editStartup = [self](const QString &id) {
        if (self) (void)self->editStartupCmd(id);
    };
    lterm::NodePtr node = tab->root;
    if (m_zoomedPaneId && tab->pane(*m_zoomedPaneId) && tab->paneCount() > 1) node = std::make_shared<lterm::Leaf>(*m_zoomedPaneId);
    QList<lterm::PaneView *> made;
    QWidget *view = lterm::renderNode(rc, node, page, &made);
    layout->addWidget(view);
    view->show(); // at once, not at the layout's next pass: drags and focus requests follow
    QList<QKeyCombination> keys;
    for (const Shortcut &s : shortcuts()) keys << s.keys;
    for (lterm::PaneView *v : made) v->setHostKeys(keys);
    m_paneViews << made;
}

void LocalTerminalScreen::syncPages() {
    // Pages of tabs that are gone.
    for (auto it = m_tabPages.begin(); it != m_tabPages.end();) {
        const bool present = std::any_of(m_tabs->begin(), m_tabs->end(), [&](const auto &t) { return t.get() == it->first; });
        if (present) {
            ++it;
            continue;
        }
        QWidget *page = it->second;
        m_paneViews.erase(std::remove_if(m_paneViews.begin(), m_paneViews.end(),
                                         [page](lterm::PaneView *v) { return page->isAncestorOf(v); }),
                          m_paneViews.end());
        m_pages->removeWidget(page);
        page->hide();
        page->deleteLater();
        it = m_tabPages.erase(it);
    }
    for (const auto &t : *m_tabs) {
        if (pageOf(t.get())) continue;
        auto *page = new QWidget(m_pages);
        page->setObjectName(QStringLiteral("ltermTabPage"));
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        m_pages->addWidget(page);
        m_tabPages.append({t.get(), page});
        renderTab(t.get());
    }
}

void LocalTerminalScreen::showCurrentPage() {
    if (QWidget *page = pageOf(currentTab())) m_pages->setCurrentWidget(page);
}

void LocalTerminalScreen::afterFrame(std::function<void()> step) {
    QPointer<LocalTerminalScreen> self(this);
    QTimer::singleShot(0, this, [self, step = std::move(step)] {
        if (self) step();
    });
}

void LocalTerminalScreen::rebuild() {
    if (m_tabs->empty()) m_tabs->push_back(makeTab(QStringLiteral("Terminal 1")));
    m_index = std::clamp(m_index, 0, int(m_tabs->size()) - 1);
    syncPages();
    rebuildStrip();
    showCurrentPage();
    afterFrame([this] { focusActiveTab(); });
}

void LocalTerminalScreen::focusActiveTab() {
    Tab *tab = currentTab();
    if (!tab) return;
    if (Pty *p = lterm::JobWatch::firstLeafPty(*tab))
        if (p->focusNode()) p->focusNode()->requestFocus();
}

void LocalTerminalScreen::onTabChanged() {
    focusActiveTab();
    if (Tab *tab = currentTab()) tab->jobDone = false;
    // A pane zoomed in another tab: this tab's tree shows whole, drawn at the current state.
    renderTab(currentTab());
    showCurrentPage();
    rebuildStrip();
}

void LocalTerminalScreen::toggleMonitor() {
    m_monitor->toggle();
    refreshFeatureBars();
}

bool LocalTerminalScreen::monitorShown() const { return m_monitor->isShown(); }

void LocalTerminalScreen::toast(const QString &text) { FloatingMessage::show(this, text, 2000); }

void LocalTerminalScreen::popOut() {
    QPointer<LocalTerminalScreen> self(this);
    WindowLauncher::launchNewWindow(QStringLiteral("local_terminal")).then(this, [self](bool ok) {
        if (!ok && self) self->toast(tr_("lterm_popout_failed"));
    });
}

// ---- keys -------------------------------------------------------------------------------

void LocalTerminalScreen::installShortcuts() {
    for (const Shortcut &s : shortcuts()) {
        auto *shortcut = new QShortcut(QKeySequence(s.keys), this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        shortcut->setAutoRepeat(true);
        shortcut->setEnabled(false);
        const Intent intent = s.intent;
        const int arg = s.arg;
        connect(shortcut, &QShortcut::activated, this, [this, intent, arg] { runIntent(intent, arg); });
        m_shortcuts << shortcut;
    }
}

void LocalTerminalScreen::setShortcutsLive(bool live) {
    m_shortcutsLive = live;
    for (QShortcut *s : m_shortcuts) s->setEnabled(live);
}

void LocalTerminalScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    setShortcutsLive(true);
    afterFrame([this] { focusActiveTab(); });
}

void LocalTerminalScreen::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    setShortcutsLive(false);
}

void LocalTerminalScreen::focusInEvent(QFocusEvent *event) {
    QWidget::focusInEvent(event);
    focusActiveTab();
}

bool LocalTerminalScreen::keepsKey(const QKeyEvent &event) const {
    if (!m_shortcutsLive) return false;
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    return std::any_of(shortcuts().begin(), shortcuts().end(), [&](const Shortcut &s) { return s.keys == pressed; });
}

void LocalTerminalScreen::runIntent(Intent intent, int arg) {
    emit intentTriggered(intent, arg);
    switch (intent) {
    case Intent::tab: selectTab(arg); break;
    case Intent::save: (void)saveOrUpdate(); break;
    case Intent::find: toggleSearch(); break;
    case Intent::font: bumpFont(arg); break;
    case Intent::newTab: addTab(); break;
    case Intent::splitPick: splitActivePane(); break;
    case Intent::splitDir: splitActivePane(Dir(arg)); break;
    case Intent::focusPane: focusNeighbor(Dir(arg)); break;
    case Intent::closePane: closeActivePane(); break;
    case Intent::closeTab: closeTab(m_index); break;
    case Intent::zoomPane: toggleZoom(); break;
    case Intent::palette:
        emit paletteRequested();
        (void)openPalette();
        break;
    }
}

// ---- tabs -------------------------------------------------------------------------------

void LocalTerminalScreen::addTab() {
    m_tabs->push_back(makeTab(QStringLiteral("Terminal ") + QString::number(m_tabs->size() + 1)));
    m_index = int(m_tabs->size()) - 1;
    rebuild();
    onTabChanged();
}

void LocalTerminalScreen::disposeTab(std::unique_ptr<Tab> tab) {
    if (!tab) return;
    tab->dispose();
}

void LocalTerminalScreen::closeTab(int index) {
    if (index < 0 || index >= int(m_tabs->size())) return;
    Tab *tab = (*m_tabs)[size_t(index)].get();
    const int n = tab->paneCount();
    QPointer<LocalTerminalScreen> self(this);
    auto finish = [self, tab] {
        if (!self) return;
        auto &list = *self->m_tabs;
        auto it = std::find_if(list.begin(), list.end(), [tab](const auto &t) { return t.get() == tab; });
        if (it == list.end()) return; // gone while the question was open
        std::unique_ptr<Tab> gone = std::move(*it);
        list.erase(it);
        if (list.empty()) list.push_back(self->makeTab(QStringLiteral("Terminal 1")));
        self->disposeTab(std::move(gone));
        self->rebuild();
        self->onTabChanged();
    };
    if (n < 2 && !tab->layoutId) return finish();
    const auto &c = AppTheme::colors();
    ConfirmSpec spec;
    spec.icon = QStringLiteral("warning_amber");
    spec.iconColor = c.error;
    spec.title = tr_("lterm_close_tab_q");
    const QString quoted = QStringLiteral("Tab \"") + tab->name + QStringLiteral("\"");
    spec.text = n < 2 ? quoted + QStringLiteral(" akan ditutup dan terminalnya dihentikan.")
                      : quoted + QStringLiteral(" punya ") + QString::number(n) +
                            QStringLiteral(" panel terminal aktif. Menutupnya akan menghentikan semua terminal & command yang sedang berjalan.");
    spec.cancelText = tr_("lterm_cancel");
    spec.confirmText = tr_("lterm_close");
    spec.destructive = true;
    askConfirm(this, spec).then(this, [finish](bool yes) {
        if (yes) finish();
    });
}

void LocalTerminalScreen::renameTab(int index) {
    if (index < 0 || index >= int(m_tabs->size())) return;
    Tab *tab = (*m_tabs)[size_t(index)].get();
    QPointer<LocalTerminalScreen> self(this);
    lterm::promptText(this, tr_("lterm_tab_name"), tab->name, tr_("lterm_rename_tab"))
        .then(this, [self, tab](const std::optional<QString> &answer) {
            if (!self || !answer || answer->trimmed().isEmpty() || !self->holds(tab)) return;
            tab->name = answer->trimmed();
            tab->customName = true;
            self->rebuildStrip();
        });
}

bool LocalTerminalScreen::holds(const Tab *tab) const {
    return std::any_of(m_tabs->begin(), m_tabs->end(), [tab](const auto &t) { return t.get() == tab; });
}

void LocalTerminalScreen::selectTab(int index) {
    if (index < 0 || index >= int(m_tabs->size())) return;
    if (index == m_index) {
        focusActiveTab();
        return;
    }
    m_index = index;
    onTabChanged();
}

void LocalTerminalScreen::reorderTab(int from, int to) {
    const int count = int(m_tabs->size());
    if (from == to || from < 0 || to < 0 || from >= count || to >= count) return;
    int insert = to;
    if (from < to) insert += 1;
    if (from < insert) insert -= 1;
    if (insert == from) return;
    Tab *selected = currentTab();
    std::unique_ptr<Tab> moving = std::move((*m_tabs)[size_t(from)]);
    m_tabs->erase(m_tabs->begin() + from);
    insert = std::clamp(insert, 0, int(m_tabs->size()));
    m_tabs->insert(m_tabs->begin() + insert, std::move(moving));
    int newIndex = -1;
    for (int i = 0; i < int(m_tabs->size()); ++i)
        if ((*m_tabs)[size_t(i)].get() == selected) newIndex = i;
    m_index = std::clamp(newIndex, 0, int(m_tabs->size()) - 1);
    rebuild();
}

// ---- panes ------------------------------------------------------------------------------

void LocalTerminalScreen::splitActivePane(std::optional<Dir> dir) {
    Pty *active = activePty();
    if (!active) {
        toast(tr_("lterm_split_no_pane"));
        return;
    }
    const QString paneId = active->id();
    if (dir) {
        m_lastSplitDir = *dir;
        splitPane(paneId, *dir);
        return;
    }
    QPointer<LocalTerminalScreen> self(this);
    lterm::SplitPickerDialog::ask(this, m_lastSplitDir, !sshPicks().isEmpty())
        .then(this, [self, paneId](const std::optional<lterm::SplitChoice> &choice) {
            if (!self || !choice) return;
            self->m_lastSplitDir = choice->dir;
            if (choice->ssh)
                (void)self->splitPaneSsh(paneId, choice->dir);
            else
                self->splitPane(paneId, choice->dir);
        });
}

void LocalTerminalScreen::splitPane(const QString &paneId, Dir dir) {
    Tab *tab = currentTab();
    if (!tab || !tab->pane(paneId)) return;
    QPointer<LocalTerminalScreen> self(this);
    auto apply = [self, tab, paneId, dir](const std::optional<QString> &folder) {
        if (!self) return;
        const bool present = std::any_of(self->m_tabs->begin(), self->m_tabs->end(), [tab](const auto &t) { return t.get() == tab; });
        if (!present || !tab->pane(paneId)) return; // the pane went while its folder was read
        tab->split(paneId, dir, folder);
        self->renderTab(tab);
        self->focusPane(tab, tab->lastSplitPaneId);
    };
    Pty *pane = tab->pane(paneId);
    if (!pane->pty()) return apply(std::nullopt);
    lterm::detectPtyCwd(pane->pty()->processId()).then(this, [apply](const std::optional<QString> &folder) { apply(folder); });
}

void LocalTerminalScreen::closeActivePane() {
    Tab *tab = currentTab();
    if (!tab) return;
    Pty *active = activePty();
    if (active && tab->paneCount() > 1) {
        const QString id = active->id();
        std::optional<QString> next;
        for (Dir d : {Dir::right, Dir::left, Dir::bottom, Dir::top}) {
            next = tab->neighbor(id, d);
            if (next) break;
        }
        closePane(id);
        focusPane(tab, next);
        return;
    }
    closeTab(m_index);
}

void LocalTerminalScreen::closePane(const QString &paneId) {
    Tab *tab = currentTab();
    if (!tab) return;
    tab->close(paneId); // the pane's disposal ends its shell
    renderTab(tab);
    rebuildStrip();
}

void LocalTerminalScreen::toggleZoom() {
    Tab *tab = currentTab();
    if (!tab) return;
    std::optional<QString> id;
    if (!m_zoomedPaneId) {
        Pty *active = activePty();
        if (tab->paneCount() < 2 || !active) return;
        m_zoomedPaneId = active->id();
        id = m_zoomedPaneId;
    } else {
        id = m_zoomedPaneId;
        m_zoomedPaneId.reset();
    }
    renderTab(tab);
    focusPane(tab, id);
}

void LocalTerminalScreen::focusPane(Tab *tab, const std::optional<QString> &paneId) {
    if (!paneId) return;
    QPointer<LocalTerminalScreen> self(this);
    const QString id = *paneId;
    afterFrame([this, tab, id] {
        const bool present = std::any_of(m_tabs->begin(), m_tabs->end(), [tab](const auto &t) { return t.get() == tab; });
        if (!present) return;
        if (Pty *p = tab->pane(id))
            if (p->focusNode()) p->focusNode()->requestFocus();
    });
}

void LocalTerminalScreen::focusNeighbor(Dir dir) {
    Tab *tab = currentTab();
    Pty *active = activePty();
    if (!tab || !active) return;
    if (const auto next = tab->neighbor(active->id(), dir))
        if (Pty *p = tab->pane(*next))
            if (p->focusNode()) p->focusNode()->requestFocus();
}

void LocalTerminalScreen::setDragPane(const std::optional<QString> &paneId) {
    m_dragPaneId = paneId;
    m_dragging = paneId.has_value();
    if (!m_dragging && m_renderAfterDrag) {
        m_renderAfterDrag = false;
        renderTab(currentTab());
        return;
    }
    for (lterm::PaneView *v : m_paneViews)
        if (v->pty()) v->setDragState(paneId.has_value(), paneId == v->pty()->id());
}

void LocalTerminalScreen::onDrop(const QString &targetId, Dir dir) {
    Tab *tab = currentTab();
    if (!tab || !m_dragPaneId || *m_dragPaneId == targetId) return;
    tab->move(*m_dragPaneId, targetId, dir);
    if (m_dragging) {
        // The dragged header's view is still running its drag: redraw when it has ended.
        m_renderAfterDrag = true;
        return;
    }
    m_dragPaneId.reset();
    renderTab(tab);
}

// Replaces the shared placeholder on every host.
WF_TOOL_SCREEN(local_terminal, [](const ToolScreenContext &context) -> QWidget * {
    auto *screen = new LocalTerminalScreen;
    if (context.host == ToolScreenContext::Host::desktopTab && context.showHome) {
        QObject::connect(screen, &LocalTerminalScreen::backRequested, screen, [home = context.showHome] { home(); });
    }
    return screen;
});
