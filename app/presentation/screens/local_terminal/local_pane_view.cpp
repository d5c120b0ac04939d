#include "presentation/screens/local_terminal/local_pane_view.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/shell_quote.h"
#include "domain/services/local_terminal/pty.h"
#include "domain/services/local_terminal/tab.h"
#include "presentation/widgets/ownership_badge.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/fade.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/pane_chrome.h"
#include "presentation/widgets/terminal/terminal_view.h"

namespace lterm {

const char *const PaneView::kDragMime = "application/x-wrenfold-lterm-pane";

QString shellEscape(const QString &text) { return ::shellQuote(text); }

QColor labelAccent(const QString &label) {
    static const QColor palette[6] = {QColor(0xFF3B82F6), QColor(0xFF10B981), QColor(0xFFF59E0B),
                                      QColor(0xFF8B5CF6), QColor(0xFFEF4444), QColor(0xFF06B6D4)};
    const int c = label.isEmpty() ? 65 : int(label.at(0).unicode());
    int index = (c - 65) % 6;
    if (index < 0) index += 6;
    return palette[index];
}

QColor paneAccent(const Pty &pane) { return pane.sshProfile() ? QColor(0xFF10B981) : labelAccent(pane.label()); }

namespace {

QRect paneZoneRect(QSize pane, Dir d) { return PaneChrome::zoneRect(pane, PaneView::kDropDepth, d); }

// What files dragged over a local pane show: the accent veil, a download icon and two lines.
class FileDropOverlay : public QWidget {
public:
    FileDropOverlay(QColor accent, QWidget *parent) : QWidget(parent), m_accent(accent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("ltermFileDropOverlay"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), AppTheme::withOpacity(m_accent, 0.12));
        p.setPen(QPen(AppTheme::withOpacity(m_accent, 0.8), 2));
        p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
        const QPointF c = QRectF(rect()).center();
        MaterialIcons::paint(p, QRectF(c.x() - 22, c.y() - 50, 44, 44), QStringLiteral("file_download"), m_accent);
        p.setPen(Qt::white);
        p.setFont(Kit::labelFont(13, QFont::Bold));
        p.drawText(QRectF(0, c.y() + 2, width(), 20), Qt::AlignCenter, tr_("lterm_drop_to_paste_path"));
        p.setPen(QColor(0xCBD5E1));
        p.setFont(Kit::bodyFont(11));
        p.drawText(QRectF(0, c.y() + 24, width(), 18), Qt::AlignCenter, tr_("lterm_path_typed_to_terminal"));
    }

private:
    QColor m_accent;
};

} // namespace

// The terminal body: the hover border of a pane drag, and the target of desktop files for a
// local pane.
class PaneBody : public PaneChrome::BorderFrame {
public:
    PaneBody(PaneView *pane, bool takesFiles) : PaneChrome::BorderFrame(pane), m_pane(pane) {
        setObjectName(QStringLiteral("ltermPaneBody"));
        setAcceptDrops(takesFiles);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *e) override {
        if (!e->mimeData()->hasUrls()) return e->ignore();
        e->acceptProposedAction();
        m_pane->setFileDragOver(true);
    }
    void dragMoveEvent(QDragMoveEvent *e) override {
        if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dragLeaveEvent(QDragLeaveEvent *) override { m_pane->setFileDragOver(false); }
    void dropEvent(QDropEvent *e) override {
        m_pane->setFileDragOver(false);
        QStringList paths;
        for (const QUrl &url : e->mimeData()->urls())
            if (url.isLocalFile()) paths << url.toLocalFile();
        e->acceptProposedAction();
        m_pane->onFilesDropped(paths);
    }

private:
    PaneView *m_pane;
};

// The four drop zones over the whole pane while another pane is dragged.
class PaneDropZones : public PaneChrome::DropZoneLayer<Dir> {
public:
    explicit PaneDropZones(PaneView *pane)
        : DropZoneLayer(pane, QString::fromLatin1(PaneView::kDragMime),
                        {&PaneView::zoneAt, [pane](std::optional<Dir> d) { pane->setHover(d); },
                         [pane](Dir d) {
                             if (pane->m_options.onDrop) pane->m_options.onDrop(d);
                         }}),
          m_pane(pane), m_fades{Kit::Fade(this, 120), Kit::Fade(this, 120), Kit::Fade(this, 120), Kit::Fade(this, 120)} {
        setObjectName(QStringLiteral("ltermPaneDropZones"));
    }
    void highlight(std::optional<Dir> dir) {
        for (Dir d : kZoneOrder) fadeOf(d).setOn(dir == d);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor accent = m_pane->m_accent;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A zone fading out and the next fading in can show at once.
        for (Dir d : kZoneOrder) {
            const double level = fadeOf(d).level();
            if (level <= 0) continue;
            PaneChrome::paintZone(p, paneZoneRect(size(), d), rect(), accent, PaneView::dropLabel(d), Kit::labelFont(12, QFont::Bold),
                                  QSizeF(12, 6), level);
        }
    }

private:
    static constexpr Dir kZoneOrder[] = {Dir::top, Dir::bottom, Dir::left, Dir::right};
    Kit::Fade &fadeOf(Dir d) { return m_fades[size_t(d)]; }

    PaneView *m_pane;
    std::array<Kit::Fade, 4> m_fades;
};

std::optional<Dir> PaneView::zoneAt(QSize pane, QPoint point) {
    if (!QRect(QPoint(0, 0), pane).contains(point)) return std::nullopt;
    // Stacked top, bottom, left, right: the last one over a point takes it.
    for (Dir d : {Dir::left, Dir::right, Dir::top, Dir::bottom})
        if (paneZoneRect(pane, d).contains(point)) return d;
    return std::nullopt;
}

QString PaneView::dropLabel(Dir dir) {
    switch (dir) {
    case Dir::top: return tr_("lterm_drop_top");
    case Dir::bottom: return tr_("lterm_drop_bottom");
    case Dir::left: return tr_("lterm_drop_left");
    case Dir::right: return tr_("lterm_drop_right");
    }
    return {};
}

PaneView::PaneView(Pty *pty, PaneViewOptions options, QWidget *parent)
    : TerminalPane(pty, parent), m_pty(pty), m_options(std::move(options)), m_accent(paneAccent(*pty)) {
    setObjectName(QStringLiteral("ltermPane"));
    setWheelStep(m_options.fontSize * 1.2);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto *body = new PaneBody(this, !pty->sshProfile());
    m_body = body;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);
    TerminalView *view = makeTerminalView(body);
    view->setObjectName(QStringLiteral("ltermTerminalView"));
    view->setTerminalFont(m_options.fontFamily, m_options.fontSize);
    bodyLayout->addWidget(view);
    m_placeholder = new PaneChrome::DragPlaceholder(AppTheme::withOpacity(m_accent, 0.08), QStringLiteral("drag_indicator"),
                                                  AppTheme::withOpacity(m_accent, 0.6), body);
    bodyLayout->addWidget(m_placeholder);
    m_placeholder->hide();
    m_fileOverlay = new FileDropOverlay(m_accent, body);
    m_fileOverlay->hide();
    column->addWidget(body, 1);
    if (pty->sshProfile()) {
        m_sshOverlay = buildSshOverlay(body);
        connect(pty, &Pty::sshStateChanged, this, [this] {
            paintStatusDot();
            refreshSshOverlay();
        });
        refreshSshOverlay();
    }

    body->installEventFilter(this);
    if (PaneFocus *focus = pty->focusNode())
        connect(focus, &PaneFocus::focusRequested, this, [this] { focusTerminal(Qt::OtherFocusReason); });

    m_zones = new PaneDropZones(this);
    m_zones->hide();
    restyle();
}

PaneView::~PaneView() {
    // A view that goes while it holds the focus leaves its pane unfocused.
    if (m_pty && m_pty->focusNode() && terminalView() && terminalView()->hasFocus()) m_pty->focusNode()->setHasFocus(false);
}

void PaneView::terminalFocusChanged(bool focused) {
    if (m_pty && m_pty->focusNode()) m_pty->focusNode()->setHasFocus(focused);
}

TerminalPane::MenuLook PaneView::menuLook() const {
    const auto &c = AppTheme::colors();
    MenuLook look;
    look.objectName = QStringLiteral("ltermPaneMenu");
    look.styleSheet = QStringLiteral("QMenu { background: %1; } QMenu::item { min-height: 30px; padding: 4px 24px 4px 12px; }"
                                     "QMenu::item:disabled { color: %2; }")
                          .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(AppTheme::withOpacity(c.onSurfaceVariant, 0.4)));
    look.toastMs = 1200;
    look.screenBeforePaste = true;
    return look;
}

QWidget *PaneView::buildHeader() {
    const QColor accent = m_accent;
    // Any press on the header first focuses this pane; a drag starts past the desktop's distance.
    QHBoxLayout *h = makeHeader(accent, QStringLiteral("ltermPaneHeader"), {QApplication::startDragDistance(), true});
    QWidget *header = this->header();
    const bool ssh = m_pty->sshProfile().has_value();
    // 1. the status dot: the accent, or for an SSH pane the colour of its connection state.
    auto *dot = new QWidget(header);
    dot->setObjectName(QStringLiteral("ltermStatusDot"));
    dot->setFixedSize(8, 8);
    m_dot = dot;
    paintStatusDot();
    h->addWidget(dot);
    h->addSpacing(6);
    // 2. SSH: the server icon and the managed lock of a team profile.
    if (ssh) {
        h->addWidget(Kit::iconLabel(QStringLiteral("dns"), accent, 11, header));
        h->addSpacing(4);
        const ConnectionProfile &profile = *m_pty->sshProfile();
        if (profile.orgId && !profile.orgId->isEmpty()) {
            auto *lock = new ManagedLock(profile, 10, header);
            lock->setObjectName(QStringLiteral("ltermManagedLock"));
            h->addWidget(lock);
            h->addSpacing(4);
        }
    }
    // 3. the title; 4. SSH: the host label.
    auto *title = Kit::label(m_pty->title(), accent, 11, QFont::Bold, header);
    title->setObjectName(QStringLiteral("ltermPaneTitle"));
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setMinimumWidth(20);
    h->addWidget(title, 1);
    if (ssh) {
        QFont mono = AppTheme::monospaceFont(8);
        auto *host = Kit::label(m_pty->sshHostLabel(), AppTheme::withOpacity(accent, 0.6), mono, header);
        host->setObjectName(QStringLiteral("ltermPaneHost"));
        h->addSpacing(6);
        h->addWidget(host);
    }
    // 5. free space.
    h->addStretch(0);
    auto iconBtn = [&](const QString &icon, const QString &tip, std::optional<QColor> color, const char *name) {
        return addHeaderButton(icon, tip, color ? *color : AppTheme::withOpacity(accent, 0.70), 13, name);
    };
    QPointer<PaneView> self(this);
    // Each press first focuses this pane, so the active pane is the one pressed.
    auto pressed = [self](const std::function<void()> &then) {
        return [self, then] {
            if (!self) return;
            self->focusThisPane();
            if (then) then();
        };
    };
    // 6. the SSH menu.
    auto *sshBtn = iconBtn(QStringLiteral("dns"), tr_("lterm_ssh_pane"), ssh ? std::optional<QColor>(accent) : std::nullopt,
                           "ltermPaneSshMenu");
    sshBtn->setIconSize(QSize(12, 12));
    connect(sshBtn, &QPushButton::clicked, this, [self, sshBtn] {
        if (!self) return;
        self->focusThisPane();
        self->sshMenu()->popup(sshBtn->mapToGlobal(QPoint(0, sshBtn->height())));
    });
    // 7. the startup command; its editor comes with the saved layouts of the second share.
    const QString cmd = m_pty->startupCmd;
    auto *startup = iconBtn(QStringLiteral("playlist_play"),
                            cmd.isEmpty() ? tr_("lterm_startup_cmd_title") : tr_("lterm_startup_cmd_title") + QStringLiteral(": ") + cmd,
                            cmd.isEmpty() ? std::nullopt : std::optional<QColor>(QColor(0xFFF59E0B)), "ltermPaneStartup");
    connect(startup, &QPushButton::clicked, this, pressed(m_options.onEditStartup));
    // 8. zoom, when the tab holds more than one pane.
    if (m_options.canZoom) {
        auto *zoom = iconBtn(m_options.zoomed ? QStringLiteral("close_fullscreen") : QStringLiteral("open_in_full"),
                             m_options.zoomed ? tr_("lterm_unzoom") : tr_("lterm_zoom"), std::nullopt, "ltermPaneZoom");
        connect(zoom, &QPushButton::clicked, this, pressed(m_options.onZoom));
    }
    // 9, 10. the splits, at once with a local shell.
    auto splitTo = [this](Dir d) {
        return [this, d] {
            if (m_options.onSplit) m_options.onSplit(d);
        };
    };
    connect(iconBtn(QStringLiteral("vertical_split"), tr_("lterm_split_left_right"), std::nullopt, "ltermPaneSplitLr"),
            &QPushButton::clicked, this, pressed(splitTo(Dir::right)));
    connect(iconBtn(QStringLiteral("horizontal_split"), tr_("lterm_split_top_bottom"), std::nullopt, "ltermPaneSplitTb"),
            &QPushButton::clicked, this, pressed(splitTo(Dir::bottom)));
    // 11. close, when the tab holds more than one pane.
    if (m_options.canClose)
        connect(iconBtn(QStringLiteral("close"), tr_("lterm_close_panel"), AppTheme::colors().error, "ltermPaneClose"),
                &QPushButton::clicked, this, pressed(m_options.onClose));
    // 12. the drag handle.
    addDragGrip(accent, 14);
    return header;
}

void PaneView::restyle() {
    static_cast<PaneChrome::HeaderTint *>(header())->setFaint(m_options.isDragSource);
    terminalView()->setVisible(!m_options.isDragSource);
    m_placeholder->setVisible(m_options.isDragSource);
    refreshSshOverlay();
    m_zones->setVisible(m_options.dragActive && !m_options.isDragSource);
    if (m_zones->isVisible()) {
        m_zones->setGeometry(rect());
        m_zones->raise();
    }
}

void PaneView::setTerminalFont(const QString &family, qreal size) {
    m_options.fontFamily = family;
    m_options.fontSize = size;
    setWheelStep(size * 1.2);
    terminalView()->setTerminalFont(family, size);
}

void PaneView::setDragState(bool dragActive, bool isDragSource) {
    m_options.dragActive = dragActive;
    m_options.isDragSource = isDragSource;
    if (!dragActive || isDragSource) setHover(std::nullopt);
    restyle();
}

void PaneView::setHover(std::optional<Dir> dir) {
    m_hoverDir = dir;
    static_cast<PaneBody *>(m_body)->setBorder(dir ? AppTheme::withOpacity(m_accent, 0.70) : QColor());
    static_cast<PaneDropZones *>(m_zones)->highlight(dir);
}

void PaneView::setFileDragOver(bool on) {
    m_fileDragOver = on;
    m_fileOverlay->setGeometry(m_body->rect());
    m_fileOverlay->setVisible(on);
    if (on) m_fileOverlay->raise();
}

void PaneView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    m_zones->setGeometry(rect());
    m_fileOverlay->setGeometry(m_body->rect());
    if (m_sshOverlay) m_sshOverlay->setGeometry(m_body->rect());
}

QColor PaneView::statusColor(const Pty &pane) {
    if (!pane.sshProfile()) return paneAccent(pane);
    switch (pane.sshState()) {
    case SshPaneState::connecting: return QColor(0xFFF59E0B);
    case SshPaneState::connected: return QColor(0xFF10B981);
    case SshPaneState::failed: return QColor(0xFFEF4444);
    case SshPaneState::ended: return QColor(0xFF9CA3AF);
    }
    return paneAccent(pane);
}

void PaneView::paintStatusDot() {
    if (!m_dot || !m_pty) return;
    m_dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(statusColor(*m_pty))));
}

QMenu *PaneView::sshMenu() {
    const auto &c = AppTheme::colors();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("ltermSshMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAttribute(Qt::WA_TranslucentBackground);
    menu->setWindowFlag(Qt::FramelessWindowHint);
    menu->setWindowFlag(Qt::NoDropShadowWindowHint);
    menu->setStyleSheet(QStringLiteral("QMenu { background: %1; border-radius: 12px; padding: 6px 0; }"
                                       "QMenu::item { min-height: 38px; padding: 0 20px 0 12px; color: %2; }"
                                       "QMenu::item:selected { background: %3; }"
                                       "QMenu::icon { padding-left: 12px; }"
                                       "QMenu::separator { height: 1px; background: %4; margin: 4px 8px; }")
                            .arg(AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.onSurface),
                                 AppTheme::css(AppTheme::withOpacity(c.onSurface, 0.08)), AppTheme::css(c.outlineVariant)));
    QPointer<PaneView> self(this);
    // One row: a 16-pixel icon, a 10-pixel gap (the item's padding) and the label.
    auto item = [&](const QString &action, const QString &icon, const QColor &color, const QString &label) {
        QAction *a = menu->addAction(MaterialIcons::icon(icon, color, 16), QStringLiteral("  ") + label);
        a->setData(action);
        a->setObjectName(QStringLiteral("ssh_") + action);
        connect(a, &QAction::triggered, this, [self, action] {
            if (self && self->m_options.onSshAction) self->m_options.onSshAction(action);
        });
    };
    const QColor green(0xFF10B981);
    item(QStringLiteral("sshRight"), QStringLiteral("vertical_split"), green, tr_("lterm_ssh_split_right"));
    item(QStringLiteral("sshDown"), QStringLiteral("horizontal_split"), green, tr_("lterm_ssh_split_down"));
    menu->addSeparator();
    if (!m_pty || !m_pty->sshProfile()) {
        item(QStringLiteral("convert"), QStringLiteral("swap_horiz"), c.primary, tr_("lterm_ssh_convert"));
    } else {
        item(QStringLiteral("reconnect"), QStringLiteral("refresh"), c.primary, tr_("lterm_ssh_reconnect"));
        item(QStringLiteral("revert"), QStringLiteral("laptop"), c.secondary, tr_("lterm_ssh_revert"));
    }
    return menu;
}

// The connection layer over an SSH pane's terminal: its lines show dimmed through it.
class SshStatusOverlay : public QWidget {
public:
    explicit SshStatusOverlay(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("ltermSshOverlay")); }
    qreal opacity = 0.65;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, int(opacity * 255 + 0.5)));
    }
};

QWidget *PaneView::buildSshOverlay(QWidget *body) {
    const auto &c = AppTheme::colors();
    const QColor green(0xFF10B981);
    auto *overlay = new SshStatusOverlay(body);
    auto *column = new QVBoxLayout(overlay);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(0);
    m_sshSpinner = new BusySpinner(26, green, overlay);
    static_cast<BusySpinner *>(m_sshSpinner)->setStrokeWidth(2.4);
    m_sshSpinner->setObjectName(QStringLiteral("ltermSshSpinner"));
    m_sshFailIcon = Kit::iconLabel(QStringLiteral("cloud_off"), c.error, 34, overlay);
    m_sshFailIcon->setObjectName(QStringLiteral("ltermSshFailIcon"));
    m_sshTitle = Kit::label(QString(), green, 13, QFont::Bold, overlay);
    m_sshTitle->setObjectName(QStringLiteral("ltermSshStatusText"));
    auto *host = Kit::label(m_pty->sshHostLabel(), QColor(255, 255, 255, 178), AppTheme::monospaceFont(11), overlay);
    host->setObjectName(QStringLiteral("ltermSshStatusHost"));
    m_sshRetry = Kit::filledButton(green, QStringLiteral("refresh"), tr_("lterm_ssh_retry"), overlay);
    m_sshRetry->setObjectName(QStringLiteral("ltermSshRetry"));
    m_sshRetry->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: black; border: none; border-radius: 16px; padding: 6px 16px; font-weight: bold; }")
                                  .arg(AppTheme::css(green)));
    m_sshRetry->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), Qt::black, 16));
    QPointer<PaneView> self(this);
    connect(m_sshRetry, &QPushButton::clicked, this, [self] {
        if (self && self->m_options.onSshAction) self->m_options.onSshAction(QStringLiteral("reconnect"));
    });
    column->addWidget(m_sshSpinner, 0, Qt::AlignHCenter);
    column->addWidget(m_sshFailIcon, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_sshTitle, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(host, 0, Qt::AlignHCenter);
    m_sshReason = Kit::label(QString(), QColor(255, 255, 255, 220), AppTheme::monospaceFont(10), overlay);
    m_sshReason->setObjectName(QStringLiteral("ltermSshEndReason"));
    m_sshReason->setAlignment(Qt::AlignCenter);
    m_sshReason->setWordWrap(true);
    column->addSpacing(6);
    column->addWidget(m_sshReason, 0, Qt::AlignHCenter);
    m_sshRetryGap = new QWidget(overlay);
    m_sshRetryGap->setFixedHeight(14);
    column->addWidget(m_sshRetryGap);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(m_sshRetry);
    // A shell that ended may also just go.
    m_sshClose = Kit::outlinedButton(c.error, QStringLiteral("close"), tr_("sshterm_close"), overlay);
    m_sshClose->setObjectName(QStringLiteral("ltermSshEndClose"));
    connect(m_sshClose, &QPushButton::clicked, this, [self] {
        if (self && self->m_options.onClose) self->m_options.onClose();
    });
    buttons->addWidget(m_sshClose);
    m_sshForgetKey = HostKeyForget::button(overlay);
    connect(m_sshForgetKey, &QPushButton::clicked, this, [self] {
        if (!self || !self->m_pty || !self->m_pty->session()) return;
        const auto change = self->m_pty->session()->hostKeyChange();
        if (!change) return;
        HostKeyForget::confirmAndForget(self, *change).then(self, [self](bool forgotten) {
            if (self && forgotten && self->m_options.onSshAction) self->m_options.onSshAction(QStringLiteral("reconnect"));
        });
    });
    buttons->addWidget(m_sshForgetKey);
    column->addLayout(buttons);
    column->setAlignment(buttons, Qt::AlignHCenter);
    overlay->setGeometry(body->rect());
    return overlay;
}

void PaneView::refreshSshOverlay() {
    if (!m_sshOverlay || !m_pty) return;
    const SshPaneState state = m_pty->sshState();
    const bool ended = state == SshPaneState::ended;
    const bool failed = state == SshPaneState::failed || ended;
    m_sshOverlay->setVisible(state != SshPaneState::connected && !m_options.isDragSource);
    // The screen of a shell that ended stays readable under the notice.
    static_cast<SshStatusOverlay *>(m_sshOverlay)->opacity = ended ? 0.35 : failed ? 0.55 : 0.65;
    m_sshSpinner->setVisible(!failed);
    m_sshFailIcon->setVisible(failed);
    m_sshTitle->setText(ended ? tr_("lterm_ssh_ended") : failed ? tr_("lterm_ssh_failed") : tr_("lterm_ssh_connecting"));
    Kit::setTextColor(m_sshTitle, failed ? AppTheme::colors().error : QColor(0xFF10B981));
    m_sshReason->setText(ended ? m_pty->endReason() : QString());
    m_sshReason->setVisible(ended);
    m_sshRetry->setText(ended ? tr_("sshterm_reconnect") : tr_("lterm_ssh_retry"));
    m_sshRetryGap->setVisible(failed);
    m_sshRetry->setVisible(failed);
    m_sshClose->setVisible(ended && m_options.onClose);
    m_sshForgetKey->setVisible(state == SshPaneState::failed && m_pty->session() && m_pty->session()->hostKeyChange());
    if (m_sshOverlay->isVisible()) {
        m_sshOverlay->setGeometry(m_body->rect());
        m_sshOverlay->raise();
    }
    m_sshOverlay->update();
}

void PaneView::onFilesDropped(const QStringList &paths) {
    if (paths.isEmpty() || !m_pty || !m_pty->isAlive()) return;
    QStringList quoted;
    for (const QString &p : paths) quoted << shellEscape(p);
    m_pty->writeRaw(QLatin1Char(' ') + quoted.join(QLatin1Char(' ')) + QLatin1Char(' '));
}

void PaneView::startDrag(QPoint pressAt) {
    if (!m_pty) return;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), m_pty->id().toUtf8());
    mime->setText(m_pty->id());
    PaneChrome::DragChip chip;
    chip.fill = m_accent;
    chip.shadow = AppTheme::withOpacity(m_accent, 0.5);
    chip.icon = m_pty->sshProfile() ? QStringLiteral("dns") : QStringLiteral("drag_indicator");
    chip.label = m_pty->title();
    chip.font = Kit::labelFont(12, QFont::Bold);
    chip.margin = QPointF(12, 8);
    // The chip keeps the offset at which the header was grabbed.
    const QPoint hotSpot(std::clamp(pressAt.x(), 0, 160) + 12, std::clamp(pressAt.y(), 0, 28) + 8);
    runDrag(mime, chip, hotSpot, m_options.onDragStart, m_options.onDragEnd);
}

bool PaneView::eventFilter(QObject *watched, QEvent *event) {
    if (!m_zones) return QWidget::eventFilter(watched, event); // still being built
    if (watched == m_body) {
        if (event->type() == QEvent::Resize && m_sshOverlay) m_sshOverlay->setGeometry(m_body->rect());
        if (event->type() == QEvent::MouseButtonPress) focusThisPane();
        return QWidget::eventFilter(watched, event);
    }
    return TerminalPane::eventFilter(watched, event);
}

// A divider between the two children of a split; it follows the pointer while pressed.
class SplitDivider : public QWidget {
public:
    SplitDivider(ResizableSplit *split, Axis axis) : QWidget(split), m_split(split) {
        setObjectName(QStringLiteral("ltermSplitDivider"));
        setCursor(axis == Axis::horizontal ? Qt::SplitHCursor : Qt::SplitVCursor);
        setAttribute(Qt::WA_Hover);
        m_axis = axis;
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const auto &c = AppTheme::colors();
        const QColor rest = c.outlineVariant.isValid() ? c.outlineVariant : c.onBackground;
        p.fillRect(rect(), m_fade.blend(AppTheme::withOpacity(rest, 0.2), AppTheme::withOpacity(c.secondary, 0.6)));
    }
    bool event(QEvent *e) override {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave) {
            m_hover = e->type() == QEvent::HoverEnter;
            m_fade.setOn(m_hover || m_dragging);
        }
        return QWidget::event(e);
    }
    void mousePressEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            m_fade.setOn(true);
        }
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!m_dragging) return;
        const QPointF at = mapTo(m_split, e->position().toPoint());
        m_split->dragDividerTo(m_axis == Axis::horizontal ? at.x() : at.y());
    }
    void mouseReleaseEvent(QMouseEvent *) override {
        m_dragging = false;
        m_fade.setOn(m_hover);
    }

private:
    ResizableSplit *m_split;
    Axis m_axis;
    bool m_hover = false;
    bool m_dragging = false;
    Kit::Fade m_fade{this, 120};
};

ResizableSplit::ResizableSplit(Axis axis, double ratio, std::function<void(double)> onRatio, QWidget *first, QWidget *second,
                               QWidget *parent)
    : QWidget(parent), m_axis(axis), m_ratio(std::clamp(ratio, kMinRatio, kMaxRatio)), m_onRatio(std::move(onRatio)),
      m_first(first), m_second(second) {
    setObjectName(QStringLiteral("ltermSplit"));
    first->setParent(this);
    second->setParent(this);
    m_divider = new SplitDivider(this, axis);
    place();
}

void ResizableSplit::dragDividerTo(qreal position) {
    const qreal extent = m_axis == Axis::horizontal ? width() : height();
    if (extent <= 0) return;
    m_ratio = std::clamp(position / extent, kMinRatio, kMaxRatio);
    if (m_onRatio) m_onRatio(m_ratio);
    place();
}

void ResizableSplit::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void ResizableSplit::place() {
    const int extent = m_axis == Axis::horizontal ? width() : height();
    const int room = std::max(0, extent - kDivider);
    const int firstSize = int(room * m_ratio + 0.5);
    if (m_axis == Axis::horizontal) {
        m_first->setGeometry(0, 0, firstSize, height());
        m_divider->setGeometry(firstSize, 0, kDivider, height());
        m_second->setGeometry(firstSize + kDivider, 0, room - firstSize, height());
    } else {
        m_first->setGeometry(0, 0, width(), firstSize);
        m_divider->setGeometry(0, firstSize, width(), kDivider);
        m_second->setGeometry(0, firstSize + kDivider, width(), room - firstSize);
    }
}

QWidget *renderNode(const RenderContext &context, const NodePtr &node, QWidget *parent, QList<PaneView *> *made) {
    if (!node || !context.tab) return new QWidget(parent);
    if (const Leaf *leaf = node->asLeaf()) {
        Pty *pty = context.tab->pane(leaf->id);
        if (!pty) return new QWidget(parent);
        const QString id = leaf->id;
        const bool many = context.tab->paneCount() > 1;
        PaneViewOptions o;
        o.dragActive = context.dragPaneId.has_value();
        o.isDragSource = context.dragPaneId == id;
        o.canClose = many;
        o.canZoom = many;
        o.zoomed = context.zoomedPaneId == id;
        o.fontSize = context.fontSize;
        o.fontFamily = context.fontFamily;
        if (context.onDragStart) o.onDragStart = [f = context.onDragStart, id] { f(id); };
        o.onDragEnd = context.onDragEnd;
        if (context.closePane) o.onClose = [f = context.closePane, id] { f(id); };
        if (context.onDrop) o.onDrop = [f = context.onDrop, id](Dir d) { f(id, d); };
        if (context.splitPane) o.onSplit = [f = context.splitPane, id](Dir d) { f(id, d); };
        if (context.onSshAction) o.onSshAction = [f = context.onSshAction, id](const QString &a) { f(id, a); };
        o.onZoom = context.toggleZoom;
        if (context.editStartup) o.onEditStartup = [f = context.editStartup, id] { f(id); };
        auto *view = new PaneView(pty, std::move(o), parent);
        if (made) made->append(view);
        return view;
    }
    Split *split = const_cast<Node *>(node.get())->asSplit();
    if (!split) return new QWidget(parent);
    QWidget *first = renderNode(context, split->first, nullptr, made);
    QWidget *second = renderNode(context, split->second, nullptr, made);
    // The split node is kept alive by the view: a divider drag writes its ratio in place.
    NodePtr keep = node;
    return new ResizableSplit(
        split->axis, split->ratio,
        [keep](double r) {
            if (Split *s = keep->asSplit()) s->ratio = r;
        },
        first, second, parent);
}

} // namespace lterm
