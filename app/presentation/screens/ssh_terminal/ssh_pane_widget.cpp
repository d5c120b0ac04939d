#include "presentation/screens/ssh_terminal/ssh_pane_widget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/ssh/ssh_terminal_session.h"
#include "presentation/widgets/terminal/special_key_bar.h"
#include "presentation/widgets/host_key_forget.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/pane_chrome.h"
#include "presentation/widgets/terminal/terminal_look.h"
#include "presentation/widgets/terminal/terminal_view.h"

const char *const SshPaneWidget::kDragMime = "application/x-wrenfold-ssh-pane";

namespace {

QString dirText(SshDir d) {
    switch (d) {
    case SshDir::top: return QStringLiteral("↑ ") + tr_("sshterm_dir_top");
    case SshDir::bottom: return QStringLiteral("↓ ") + tr_("sshterm_dir_bottom");
    case SshDir::left: return QStringLiteral("← ") + tr_("sshterm_dir_left");
    case SshDir::right: return QStringLiteral("→ ") + tr_("sshterm_dir_right");
    }
    return {};
}

QRect zoneRect(QSize pane, SshDir d) { return PaneChrome::zoneRect(pane, SshPaneWidget::kDropZone, d); }

// At most `lines` lines of the text wrapped to `width`, the last cut with an ellipsis.
QString elideToLines(const QString &text, const QFont &font, int width, int lines) {
    if (width <= 0) return text;
    const QFontMetrics fm(font);
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (qsizetype p = 0; p < paragraphs.size() && out.size() < lines; ++p) {
        QTextLayout layout(paragraphs[p], font);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid() && out.size() < lines; line = layout.createLine()) {
            line.setLineWidth(width);
            out << paragraphs[p].mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        if (!any) out << QString();
    }
    const QString joined = out.join(QLatin1Char('\n'));
    if (joined.size() >= text.size()) return text;
    out.last() = fm.elidedText(out.last() + QStringLiteral("…"), Qt::ElideRight, width);
    return out.join(QLatin1Char('\n'));
}

} // namespace

// The four move zones over the whole pane, while another pane is dragged.
class SshPaneDropZones : public PaneChrome::DropZoneLayer<SshDir> {
public:
    explicit SshPaneDropZones(SshPaneWidget *pane)
        : DropZoneLayer(pane, QString::fromLatin1(SshPaneWidget::kDragMime),
                        {&SshPaneWidget::zoneAt, [pane](std::optional<SshDir> d) { pane->setHover(d); },
                         [pane](SshDir d) {
                             if (pane->m_options.onDropAt) pane->m_options.onDropAt(d);
                         }}),
          m_pane(pane) {
        setObjectName(QStringLiteral("sshPaneDropZones"));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const auto dir = m_pane->m_hoverDir;
        if (!dir) return;
        const QColor accent = m_pane->accent();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        PaneChrome::paintZone(p, zoneRect(size(), *dir), rect(), accent, dirText(*dir), Kit::labelFont(Kit::pt(11), QFont::Bold),
                              QSizeF(10, 5));
    }

private:
    SshPaneWidget *m_pane;
};

QColor SshPaneWidget::accentOf(int slot) {
    const auto &accents = TerminalLook::paneAccents();
    return accents[size_t(((slot % 6) + 6) % 6)];
}

std::optional<SshDir> SshPaneWidget::zoneAt(QSize pane, QPoint point) {
    if (!QRect(QPoint(0, 0), pane).contains(point)) return std::nullopt;
    for (SshDir d : {SshDir::left, SshDir::right, SshDir::top, SshDir::bottom})
        if (zoneRect(pane, d).contains(point)) return d;
    return std::nullopt;
}

SshPaneWidget::SshPaneWidget(SshTerminalSession *session, SshPaneOptions options, QWidget *parent)
    : TerminalPane(session, parent), m_session(session), m_options(std::move(options)) {
    setObjectName(QStringLiteral("sshPane"));
    setWheelStep(kWheelStep);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_column->addWidget(buildHeader());

    auto *frame = new PaneChrome::BorderFrame(this);
    m_frame = frame;
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    m_content = new QStackedWidget(frame);
    frameLayout->addWidget(m_content);
    m_column->addWidget(frame, 1);

    m_placeholder = buildPlaceholder();
    m_connecting = buildConnecting();
    m_error = buildError();
    m_terminalPage = new QWidget(m_content);
    auto *tl = new QVBoxLayout(m_terminalPage);
    tl->setContentsMargins(0, 0, 0, 0);
    tl->addWidget(makeTerminalView(m_terminalPage));
    for (QWidget *page : {m_placeholder, m_connecting, m_error, m_terminalPage}) m_content->addWidget(page);
    m_ended = buildEnded();
    connect(session, &TerminalSource::ended, this, &SshPaneWidget::refresh);
    connect(session, &TerminalSource::restarted, this, &SshPaneWidget::refresh);

    m_zones = new SshPaneDropZones(this);
    m_zones->hide();
    refresh();
}

QWidget *SshPaneWidget::buildHeader() {
    const QColor accent = this->accent();
    // No long press: a move with the button held starts the drag.
    QHBoxLayout *h = makeHeader(accent, QStringLiteral("sshPaneHeader"), {1, false});
    QWidget *header = this->header();
    auto *dot = new QWidget(header);
    dot->setFixedSize(7, 7);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(AppTheme::css(accent)));
    h->addWidget(dot);
    h->addSpacing(6);
    m_headerLabel = Kit::label(m_session->label(), accent, Kit::pt(9), QFont::Bold, header);
    m_headerLabel->setObjectName(QStringLiteral("sshPaneLabel"));
    h->addWidget(m_headerLabel);
    h->addStretch(1);
    const QColor dim = AppTheme::withOpacity(accent, 0.70);
    connect(addHeaderButton(QStringLiteral("vertical_split"), tr_("sshterm_split_lr"), dim, 12, "sshPaneSplitLr"), &QPushButton::clicked, this,
            [this] {
                if (m_options.onSplit) m_options.onSplit(SshDir::right);
            });
    connect(addHeaderButton(QStringLiteral("horizontal_split"), tr_("sshterm_split_tb"), dim, 12, "sshPaneSplitTb"), &QPushButton::clicked,
            this, [this] {
                if (m_options.onSplit) m_options.onSplit(SshDir::bottom);
            });
    if (m_options.canClose)
        connect(addHeaderButton(QStringLiteral("close"), tr_("sshterm_close"), AppTheme::colors().error, 12, "sshPaneClose"),
                &QPushButton::clicked, this, [this] {
                    if (m_options.onClose) m_options.onClose();
                });
    addDragGrip(accent, 12);
    return header;
}

QWidget *SshPaneWidget::buildPlaceholder() {
    return new PaneChrome::DragPlaceholder(AppTheme::withOpacity(accent(), 0.10), QStringLiteral("open_with"), accent(), m_content);
}

QWidget *SshPaneWidget::buildConnecting() {
    auto *w = new QWidget(m_content);
    w->setObjectName(QStringLiteral("sshPaneConnecting"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#sshPaneConnecting { background: black; }"));
    auto *v = new QVBoxLayout(w);
    v->addStretch(1);
    auto *spinner = new BusySpinner(20, AppTheme::colors().primary, w);
    v->addWidget(spinner, 0, Qt::AlignHCenter);
    v->addSpacing(10);
    auto *text = Kit::label(tr_("sshterm_connecting"), QColor(0xCCCCCC), Kit::pt(11), QFont::Normal, w);
    v->addWidget(text, 0, Qt::AlignHCenter);
    v->addStretch(1);
    return w;
}

QWidget *SshPaneWidget::buildError() {
    auto *w = new QWidget(m_content);
    w->setObjectName(QStringLiteral("sshPaneError"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#sshPaneError { background: black; }"));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(16, 16, 16, 16);
    v->setSpacing(10);
    v->addStretch(1);
    v->addWidget(Kit::iconLabel(QStringLiteral("error_outline"), AppTheme::colors().error, 28, w), 0, Qt::AlignHCenter);
    QFont mono = TerminalLook::standard().font();
    mono.setPointSizeF(10);
    m_errorText = Kit::label(QString(), QColor(0xEF4444), mono, w);
    m_errorText->setObjectName(QStringLiteral("sshPaneErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_errorText);
    auto *retry = Kit::outlinedButton(AppTheme::colors().primary, QStringLiteral("refresh"), QStringLiteral("Retry"), w);
    retry->setObjectName(QStringLiteral("sshPaneRetry"));
    connect(retry, &QPushButton::clicked, this, &SshPaneWidget::retry);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(retry);
    // A changed host key: forget it, then the first-contact question on the next attempt.
    m_forgetKey = HostKeyForget::button(w);
    connect(m_forgetKey, &QPushButton::clicked, this, [this] {
        if (!m_session || !m_session->hostKeyChange()) return;
        QPointer<SshPaneWidget> self(this);
        HostKeyForget::confirmAndForget(this, *m_session->hostKeyChange()).then(this, [self](bool forgotten) {
            if (self && forgotten) self->retry();
        });
    });
    buttons->addWidget(m_forgetKey);
    buttons->addStretch(1);
    v->addLayout(buttons);
    v->addStretch(1);
    return w;
}

QWidget *SshPaneWidget::buildEnded() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(m_terminalPage);
    w->setObjectName(QStringLiteral("sshPaneEnded"));
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("#sshPaneEnded { background: rgba(17, 17, 17, 235); border: 1px solid %1; border-radius: 10px; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(c.error, 0.6))));
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(10);
    QFont mono = TerminalLook::standard().font();
    mono.setPointSizeF(10);
    m_endedText = Kit::label(QString(), QColor(0xF3F4F6), mono, w);
    m_endedText->setObjectName(QStringLiteral("sshPaneEndedText"));
    m_endedText->setAlignment(Qt::AlignCenter);
    m_endedText->setWordWrap(true);
    m_endedText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(m_endedText);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->addStretch(1);
    auto *reconnect = Kit::filledButton(c.primary, QStringLiteral("refresh"), tr_("sshterm_reconnect"), w);
    reconnect->setObjectName(QStringLiteral("sshPaneReconnect"));
    connect(reconnect, &QPushButton::clicked, this, &SshPaneWidget::retry);
    row->addWidget(reconnect);
    auto *close = Kit::outlinedButton(c.error, QStringLiteral("close"), tr_("sshterm_close"), w);
    close->setObjectName(QStringLiteral("sshPaneEndedClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_options.onClose) m_options.onClose();
    });
    row->addWidget(close);
    row->addStretch(1);
    v->addLayout(row);
    w->hide();
    return w;
}

QString SshPaneWidget::contentState() const {
    const QWidget *w = m_content->currentWidget();
    if (w == m_placeholder) return QStringLiteral("placeholder");
    if (w == m_connecting) return QStringLiteral("connecting");
    if (w == m_error) return QStringLiteral("error");
    return m_ended->isVisibleTo(m_terminalPage) ? QStringLiteral("ended") : QStringLiteral("terminal");
}

void SshPaneWidget::refresh() {
    if (!m_session) return;
    static_cast<PaneChrome::HeaderTint *>(header())->setFaint(m_options.isDragSource);
    if (m_options.isDragSource)
        m_content->setCurrentWidget(m_placeholder);
    else if (m_session->isConnecting())
        m_content->setCurrentWidget(m_connecting);
    else if (!m_session->error().isEmpty()) {
        m_errorText->setProperty("fullText", m_session->error());
        m_errorText->setText(elideToLines(m_session->error(), m_errorText->font(), std::max(100, width() - 32), 3));
        m_errorText->setToolTip(m_session->error());
        m_forgetKey->setVisible(m_session->hostKeyChange().has_value());
        m_content->setCurrentWidget(m_error);
    } else
        m_content->setCurrentWidget(m_terminalPage);
    // A shell that ran and ended: the last screen stays readable under the reason.
    const bool ended = !m_options.isDragSource && !m_session->isConnecting() && m_session->error().isEmpty() && m_session->hasEnded();
    if (ended) m_endedText->setText(m_session->endReason());
    m_ended->setVisible(ended);

    const bool wantBar = m_session->isConnected();
    if (wantBar && !m_keyBar) {
        m_keyBar = new SpecialKeyBar(m_session, terminalView(), this);
        m_column->addWidget(m_keyBar);
    } else if (!wantBar && m_keyBar) {
        delete m_keyBar;
        m_keyBar = nullptr;
    }
    m_zones->setVisible(m_options.dragActive && !m_options.isDragSource);
    if (m_zones->isVisible()) m_zones->raise();
    placeOverlays();
}

void SshPaneWidget::setDragState(bool dragActive, bool isDragSource) {
    m_options.dragActive = dragActive;
    m_options.isDragSource = isDragSource;
    if (!dragActive) setHover(std::nullopt);
    refresh();
}

void SshPaneWidget::setHover(std::optional<SshDir> dir) {
    m_hoverDir = dir;
    static_cast<PaneChrome::BorderFrame *>(m_frame)->setBorder(dir ? AppTheme::withOpacity(accent(), 0.70) : QColor());
    m_zones->update();
}

void SshPaneWidget::retry() {
    if (!m_session) return;
    QPointer<SshPaneWidget> self(this);
    auto attempt = m_session->connect(); // clears the error and shows connecting at once
    refresh();
    attempt.then(this, [self] {
        if (self) self->refresh();
    });
}

void SshPaneWidget::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_options.slot == 0 && m_content->currentWidget() == m_terminalPage) focusTerminal(Qt::OtherFocusReason);
}

void SshPaneWidget::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void SshPaneWidget::setTerminalOverlay(QWidget *overlay) {
    m_overlay = overlay;
    if (overlay) overlay->setParent(m_terminalPage);
    placeOverlays();
}

void SshPaneWidget::placeOverlays() {
    m_zones->setGeometry(rect());
    if (m_ended->isVisibleTo(m_terminalPage)) {
        const int w = std::min(420, std::max(160, m_terminalPage->width() - 24));
        m_ended->setFixedWidth(w);
        m_ended->adjustSize();
        m_ended->move((m_terminalPage->width() - w) / 2, std::max(0, m_terminalPage->height() - m_ended->height() - 16));
        m_ended->raise();
    }
    if (m_overlay) {
        m_overlay->adjustSize();
        m_overlay->move(m_terminalPage->width() - m_overlay->width() - 10, m_terminalPage->height() - m_overlay->height() - 10);
        m_overlay->raise();
    }
}

TerminalPane::MenuLook SshPaneWidget::menuLook() const {
    MenuLook look;
    look.objectName = QStringLiteral("sshPaneMenu");
    return look;
}

void SshPaneWidget::startDrag(QPoint) {
    if (!m_session) return;
    auto *mime = new QMimeData;
    mime->setData(QString::fromLatin1(kDragMime), QByteArray::number(m_session->index()));
    PaneChrome::DragChip chip;
    chip.fill = accent();
    chip.shadow = AppTheme::withOpacity(accent(), 0.5);
    chip.icon = QStringLiteral("open_with");
    chip.iconSize = 16;
    chip.label = m_session->label();
    chip.font = Kit::labelFont(Kit::pt(11), QFont::Bold);
    chip.margin = QPointF(12, 12);
    runDrag(mime, chip, QPoint(24, 26), m_options.onDragStart, m_options.onDragEnd);
}

void SshPaneWidget::pointerDown() {
    if (m_options.onActivate) m_options.onActivate();
}

QByteArray SshPaneWidget::directKey(const QKeyEvent &event) const {
    const bool plain = (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (!plain || !m_session || !m_session->isConnected()) return {};
    if (event.key() == Qt::Key_Backspace) return QByteArray(1, '\x7f');
    if (event.key() == Qt::Key_Delete) return QByteArrayLiteral("\x1b[3~");
    return {};
}
