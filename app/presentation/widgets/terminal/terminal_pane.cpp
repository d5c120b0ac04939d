#include "presentation/widgets/terminal/terminal_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "core/l10n/key_hint.h"
#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/services/terminal/terminal_emulator.h"
#include "domain/services/terminal/terminal_selection_controller.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/terminal/pane_chrome.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_view.h"

TerminalPane::TerminalPane(TerminalSource *source, QWidget *parent) : QWidget(parent), m_source(source) {}

TerminalPane::~TerminalPane() {
    if (m_view) m_view->removeEventFilter(this);
}

TerminalView *TerminalPane::makeTerminalView(QWidget *parent) {
    m_view = new TerminalView(m_source ? m_source->terminal() : nullptr, m_source ? m_source->selection() : nullptr, parent);
    m_view->setAlternateScroll(false); // the pane forwards the wheel itself
    m_view->installEventFilter(this);
    m_view->viewport()->installEventFilter(this);
    return m_view;
}

QHBoxLayout *TerminalPane::makeHeader(const QColor &accent, const QString &objectName, HeaderDrag drag) {
    m_drag = drag;
    auto *header = new PaneChrome::HeaderTint(accent, this);
    header->setObjectName(objectName);
    header->setFixedHeight(kHeaderHeight);
    header->setCursor(Qt::OpenHandCursor);
    header->installEventFilter(this);
    m_header = header;
    m_headerRow = new QHBoxLayout(header);
    m_headerRow->setContentsMargins(8, 0, 6, 0);
    m_headerRow->setSpacing(0);
    return m_headerRow;
}

QPushButton *TerminalPane::addHeaderButton(const QString &icon, const QString &tip, const QColor &color, int iconSize,
                                           const char *objectName) {
    auto *b = new QPushButton(m_header);
    b->setObjectName(QString::fromLatin1(objectName));
    b->setToolTip(tip);
    b->setFixedSize(20, 20);
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(MaterialIcons::icon(icon, color, iconSize));
    b->setIconSize(QSize(iconSize, iconSize));
    b->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 4px; }"
                                    "QPushButton:pressed, QPushButton:hover { background: %1; }")
                         .arg(AppTheme::css(AppTheme::withOpacity(color, 0.18))));
    m_headerRow->addWidget(b);
    return b;
}

void TerminalPane::addDragGrip(const QColor &accent, int size) {
    m_headerRow->addSpacing(4);
    m_headerRow->addWidget(Kit::iconLabel(QStringLiteral("drag_indicator"), AppTheme::withOpacity(accent, 0.5), size, m_header));
}

void TerminalPane::runDrag(QMimeData *mime, const PaneChrome::DragChip &chip, QPoint hotSpot, const std::function<void()> &onStart,
                           const std::function<void()> &onEnd) {
    if (onStart) onStart();
    QPointer<TerminalPane> self(this);
    const std::function<void()> end = onEnd; // the pane's own callback may go with a rebuild
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(PaneChrome::paintDragChip(chip, devicePixelRatioF()));
    drag->setHotSpot(hotSpot);
    drag->exec(Qt::MoveAction);
    if (self && end) end();
}

void TerminalPane::setHostKeys(const QList<QKeyCombination> &keys) {
    if (m_view) m_view->setHostKeys(keys);
}

void TerminalPane::focusTerminal(Qt::FocusReason reason) {
    if (m_view && m_view->isVisible() && !m_view->hasFocus()) m_view->setFocus(reason);
}

QList<int> TerminalPane::findLines(const QString &query) const {
    if (!m_source || !m_source->terminal()) return {};
    return TerminalCopyUtil::findLines(*m_source->terminal(), query);
}

void TerminalPane::showFoundLine(int line, std::optional<int> top) {
    if (!m_source || !m_source->terminal() || !m_source->selection()) return;
    m_source->selection()->setSelection(TerminalRange{{0, line}, {m_source->terminal()->columns(), line}});
    if (!top || !m_view) return;
    m_view->scrollToLine(*top); // brings the scroll bar up to date with the buffer
    m_view->verticalScrollBar()->setValue(*top);
}

std::optional<int> TerminalPane::revealTop(int line, int lineCount, int rows) {
    const int scrollable = lineCount - rows;
    if (scrollable <= 0) return std::nullopt;
    return std::clamp(line - 2, 0, scrollable);
}

void TerminalPane::revealFoundLine(int line) {
    if (!m_source || !m_source->terminal()) return;
    const TerminalEmulator &term = *m_source->terminal();
    showFoundLine(line, revealTop(line, term.lineCount(), term.rows()));
}

bool TerminalPane::broadcast(const QString &text) { return m_source && m_source->sendLine(text); }

void TerminalPane::forwardWheel(qreal dy) {
    if (!m_source || !m_source->terminal()) return;
    QPointer<TerminalSource> target = m_source;
    m_wheel.forward(*m_source->terminal(), dy, [target](const QByteArray &report) {
        if (target) target->write(report);
    });
}

QMenu *TerminalPane::terminalContextMenu() {
    const MenuLook look = menuLook();
    auto *menu = new QMenu(this);
    menu->setObjectName(look.objectName);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setStyleSheet(look.styleSheet);
    const auto &c = AppTheme::colors();
    const TerminalSelectionController *selection = m_source ? m_source->selection() : nullptr;
    const QString selected = selection && selection->selection()
                                 ? TerminalCopyUtil::terminalSelectionText(*m_source->terminal(), *selection->selection())
                                 : QString();
    QPointer<TerminalPane> self(this);
    // A pane that went or was hidden (a rebuild) while the menu was open does nothing.
    auto usable = [self] { return self && self->m_source && self->isVisible(); };
    auto *copy = menu->addAction(MaterialIcons::icon(QStringLiteral("content_copy"), c.onSurface, 16), KeyHint::inText(QStringLiteral("Copy\t⌘C"), KeyHint::Where::terminal));
    copy->setObjectName(QStringLiteral("menuCopy"));
    copy->setData(QStringLiteral("copy"));
    copy->setEnabled(!selected.trimmed().isEmpty());
    connect(copy, &QAction::triggered, this, [self, usable, selected] {
        if (!usable()) return;
        QGuiApplication::clipboard()->setText(selected);
        self->m_source->selection()->clear();
    });
    auto addScreen = [&] {
        auto *screen = menu->addAction(MaterialIcons::icon(QStringLiteral("select_all"), c.onSurface, 16), tr_("sshterm_copy_screen"));
        screen->setObjectName(QStringLiteral("menuCopyScreen"));
        screen->setData(QStringLiteral("copyScreen"));
        connect(screen, &QAction::triggered, this, [self, usable, toastMs = look.toastMs] {
            if (!usable()) return;
            const QString text = TerminalCopyUtil::terminalScreenText(*self->m_source->terminal());
            if (text.trimmed().isEmpty()) return;
            QGuiApplication::clipboard()->setText(text);
            if (self && self->isVisible()) FloatingMessage::show(self, tr_("sshterm_screen_copied"), toastMs);
        });
    };
    auto addPaste = [&] {
        auto *paste = menu->addAction(MaterialIcons::icon(QStringLiteral("content_paste"), c.onSurface, 16), KeyHint::inText(QStringLiteral("Paste\t⌘V"), KeyHint::Where::terminal));
        paste->setObjectName(QStringLiteral("menuPaste"));
        paste->setData(QStringLiteral("paste"));
        connect(paste, &QAction::triggered, this, [self, usable] {
            if (!usable()) return;
            const QString text = QGuiApplication::clipboard()->text();
            if (!text.isEmpty()) self->m_source->terminal()->paste(text);
            self->m_view->setFocus(Qt::OtherFocusReason);
        });
    };
    if (look.screenBeforePaste) {
        addScreen();
        addPaste();
    } else {
        addPaste();
        addScreen();
    }
    return menu;
}

bool TerminalPane::eventFilter(QObject *watched, QEvent *event) {
    if (!m_view) return QWidget::eventFilter(watched, event); // still being built
    if (watched == m_header) return headerEvent(event) || QWidget::eventFilter(watched, event);
    if (!m_source) return QWidget::eventFilter(watched, event);
    if (watched == m_view) {
        if (event->type() == QEvent::FocusIn) terminalFocusChanged(true);
        if (event->type() == QEvent::FocusOut) terminalFocusChanged(false);
        if (event->type() == QEvent::KeyPress) {
            const QByteArray bytes = directKey(*static_cast<QKeyEvent *>(event));
            if (!bytes.isEmpty()) {
                m_source->write(bytes);
                return true;
            }
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == m_view->viewport()) return viewportEvent(event) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool TerminalPane::headerEvent(QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_drag.pressFocuses) focusTerminal();
        if (e->button() == Qt::LeftButton) {
            m_pressed = true;
            m_pressAt = e->position().toPoint();
        }
    } else if (event->type() == QEvent::MouseMove) {
        auto *e = static_cast<QMouseEvent *>(event);
        if (m_pressed && (e->buttons() & Qt::LeftButton) &&
            (e->position().toPoint() - m_pressAt).manhattanLength() >= std::max(1, m_drag.threshold)) {
            m_pressed = false;
            startDrag(m_pressAt);
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        m_pressed = false;
    }
    return false;
}

bool TerminalPane::viewportEvent(QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        pointerDown();
        if (!m_source) return true; // the press ended the source's host
        if (e->buttons() == Qt::RightButton && e->deviceType() == QInputDevice::DeviceType::Mouse) {
            terminalContextMenu()->popup(e->globalPosition().toPoint());
            return true;
        }
        if ((e->modifiers() & Qt::AltModifier) && m_source->selection()) m_source->selection()->suspendMouseReporting();
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (m_source->selection() && m_source->selection()->isMouseReportingSuspended()) {
            // After the view has seen the release, so its drag ends as a local selection.
            QPointer<TerminalSelectionController> selection = m_source->selection();
            QMetaObject::invokeMethod(
                this,
                [selection] {
                    if (selection) selection->resumeMouseReporting();
                },
                Qt::QueuedConnection);
        }
        return false;
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        if (!m_source->terminal()->isAltScreen()) {
            forwardWheel(0); // the normal screen drops the carried rest; the view scrolls
            return false;
        }
        forwardWheel(m_wheel.deltaOf(*e));
        e->accept();
        return true;
    }
    default: return false;
    }
}
