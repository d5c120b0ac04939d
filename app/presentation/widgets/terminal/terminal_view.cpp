#include "presentation/widgets/terminal/terminal_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

#include "domain/services/terminal/terminal_emulator.h"
#include "presentation/widgets/terminal/terminal_copy_util.h"
#include "presentation/widgets/terminal/terminal_look.h"
#include "presentation/widgets/terminal/terminal_selection_controller.h"

namespace {
// The Ctrl key of the terminal: Qt's Meta on macOS (its Control is Command), Control elsewhere.
#if defined(Q_OS_MACOS)
constexpr Qt::KeyboardModifier kTerminalCtrl = Qt::MetaModifier;
#else
constexpr Qt::KeyboardModifier kTerminalCtrl = Qt::ControlModifier;
#endif

unsigned terminalModifiers(Qt::KeyboardModifiers mods) {
    unsigned out = terminalNoModifier;
    if (mods & Qt::ShiftModifier) out |= terminalShift;
    if (mods & Qt::AltModifier) out |= terminalAlt;
    if (mods & kTerminalCtrl) out |= terminalCtrl;
    return out;
}

std::optional<TerminalKey> specialKey(int key) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return TerminalKey::enter;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return TerminalKey::tab;
    case Qt::Key_Backspace: return TerminalKey::backspace;
    case Qt::Key_Escape: return TerminalKey::escape;
    case Qt::Key_Up: return TerminalKey::up;
    case Qt::Key_Down: return TerminalKey::down;
    case Qt::Key_Left: return TerminalKey::left;
    case Qt::Key_Right: return TerminalKey::right;
    case Qt::Key_Insert: return TerminalKey::insert;
    case Qt::Key_Delete: return TerminalKey::del;
    case Qt::Key_Home: return TerminalKey::home;
    case Qt::Key_End: return TerminalKey::end;
    case Qt::Key_PageUp: return TerminalKey::pageUp;
    case Qt::Key_PageDown: return TerminalKey::pageDown;
    default: break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35) return TerminalKey(int(TerminalKey::f1) + (key - Qt::Key_F1));
    return std::nullopt;
}

// The character a Ctrl chord is built on, from the key rather than the text (which already
// holds a control code).
std::optional<char32_t> chordCharacter(const QKeyEvent &event) {
    const int key = event.key();
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return char32_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) return char32_t(key);
    const QString text = event.text();
    if (!text.isEmpty() && !text.at(0).isNull() && text.at(0).unicode() >= 0x20) return char32_t(text.toUcs4().value(0));
    return std::nullopt;
}

bool isControlText(char32_t c) { return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0); }
} // namespace

TerminalView::TerminalView(TerminalEmulator *emulator, TerminalSelectionController *selection, QWidget *parent)
    : QAbstractScrollArea(parent), m_emulator(emulator), m_selection(selection) {
    setObjectName(QStringLiteral("terminalView"));
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, TerminalLook::standard().background);
    setPalette(pal);
    setAutoFillBackground(true);
    viewport()->setPalette(pal);

    m_frameTimer.setSingleShot(true);
    connect(&m_frameTimer, &QTimer::timeout, this, &TerminalView::applyFrame);
    if (m_emulator) {
        m_seenDropped = m_emulator->droppedLineCount();
        connect(m_emulator, &TerminalEmulator::contentChanged, this, &TerminalView::scheduleFrame);
        connect(m_emulator, &TerminalEmulator::sizeChanged, this, &TerminalView::scheduleFrame);
    }
    if (m_selection) connect(m_selection, &TerminalSelectionController::selectionChanged, this, &TerminalView::scheduleFrame);
    setTerminalFont(QString(), 0);
    syncScrollBar();
}

TerminalView::~TerminalView() = default;

// --- look ---------------------------------------------------------------------------------

void TerminalView::setTerminalFont(const QString &family, qreal pointSize) {
    const TerminalLook &look = TerminalLook::standard();
    const QFont base = look.font(family, pointSize);
    for (int i = 0; i < 4; ++i) {
        QFont f = base;
        f.setBold(i & 1);
        f.setItalic(i & 2);
        m_fonts[size_t(i)] = f;
    }
    for (int i = 0; i < 4; ++i) m_metrics[size_t(i)] = QFontMetricsF(m_fonts[size_t(i)], this);
    const QFontMetricsF &fm = m_metrics[0];
    const QFontMetricsF &bold = m_metrics[1];
    m_cellWidth = std::max<qreal>(1, fm.horizontalAdvance(QLatin1Char('M')));
    const qreal pixels = m_fonts[0].pointSizeF() * logicalDpiY() / 72.0;
    m_cellHeight = std::ceil(std::max(pixels * look.lineHeight, fm.height()));
    m_ascent = fm.ascent();
    m_fontHeight = fm.height();
    m_baselineOffset = std::round((m_cellHeight - fm.height()) / 2 + fm.ascent());
    // Runs of ASCII go out as one string only when every glyph takes exactly one cell.
    m_runsAllowed = true;
    for (char c = 0x21; c < 0x7F && m_runsAllowed; ++c) {
        m_runsAllowed = std::abs(fm.horizontalAdvance(QLatin1Char(c)) - m_cellWidth) < 0.01 &&
                        std::abs(bold.horizontalAdvance(QLatin1Char(c)) - m_cellWidth) < 0.01;
    }
    fitToViewport();
    viewport()->update();
}

void TerminalView::setAutoResize(bool on) {
    m_autoResize = on;
    fitToViewport();
}

// --- frames -------------------------------------------------------------------------------

void TerminalView::scheduleFrame() {
    if (m_frameTimer.isActive()) return;
    const qint64 since = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : kFrameMilliseconds;
    m_frameTimer.start(int(std::clamp<qint64>(kFrameMilliseconds - since, 0, kFrameMilliseconds)));
}

void TerminalView::applyFrame() {
    syncScrollBar();
    viewport()->update();
    m_sinceFrame.restart();
}

void TerminalView::syncScrollBar() {
    QScrollBar *bar = verticalScrollBar();
    if (!m_emulator) {
        bar->setRange(0, 0);
        return;
    }
    const quint64 dropped = m_emulator->droppedLineCount();
    const int shift = int(std::min<quint64>(dropped - m_seenDropped, quint64(INT_MAX)));
    m_seenDropped = dropped;
    if (shift && m_selection) m_selection->shiftRows(-shift);
    // Rows of one screen mean nothing on the other.
    if (m_emulator->isAltScreen() != m_showedAlt) {
        m_showedAlt = m_emulator->isAltScreen();
        if (m_selection) m_selection->clear();
        m_follow = true;
    }
    const int back = m_emulator->scrollbackCount();
    const int value = m_follow ? back : std::clamp(bar->value() - shift, 0, back);
    m_syncing = true;
    bar->setRange(0, back);
    bar->setPageStep(m_emulator->rows());
    bar->setSingleStep(1);
    bar->setValue(value);
    m_syncing = false;
}

void TerminalView::scrollContentsBy(int, int) {
    if (!m_syncing) m_follow = verticalScrollBar()->value() >= verticalScrollBar()->maximum();
    viewport()->update();
}

int TerminalView::topLine() const {
    // Between frames the scroll bar may still count lines of a screen left meanwhile.
    return m_emulator ? std::min(verticalScrollBar()->value(), m_emulator->scrollbackCount()) : 0;
}

void TerminalView::scrollToLine(int line) {
    if (!m_emulator) return;
    syncScrollBar();
    const int top = topLine(), rows = m_emulator->rows();
    if (line >= top && line < top + rows) return;
    verticalScrollBar()->setValue(line < top ? line : line - rows + 1);
}

void TerminalView::scrollToBottom() {
    m_follow = true;
    syncScrollBar();
}

void TerminalView::fitToViewport() {
    // A view not shown yet has no size of its own: the emulator keeps the one it has.
    if (!m_autoResize || !m_emulator || !isVisible()) return;
    const QSize size = viewport()->size();
    if (size.isEmpty()) return;
    m_emulator->resize(std::max(1, int(size.width() / m_cellWidth)), std::max(1, int(size.height() / m_cellHeight)));
}

void TerminalView::showEvent(QShowEvent *event) {
    QAbstractScrollArea::showEvent(event);
    fitToViewport();
    syncScrollBar();
}

void TerminalView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    fitToViewport();
    syncScrollBar();
}

// --- painting -----------------------------------------------------------------------------

TerminalPosition TerminalView::cellAt(QPointF point, bool boundary) const {
    if (!m_emulator) return {};
    const qreal x = point.x() / m_cellWidth;
    int column = int(boundary ? std::round(x) : std::floor(x));
    column = std::clamp(column, 0, boundary ? m_emulator->columns() : m_emulator->columns() - 1);
    const int row = std::clamp(topLine() + int(std::floor(point.y() / m_cellHeight)), 0, m_emulator->lineCount() - 1);
    return {column, row};
}

QRectF TerminalView::cursorRect() const {
    if (!m_emulator) return {};
    const TerminalPosition c = m_emulator->cursor();
    const int lineIndex = m_emulator->scrollbackCount() + c.row;
    const TerminalLine &line = m_emulator->line(lineIndex);
    const int width = c.column < line.length() && line.cell(c.column).width == 2 ? 2 : 1;
    return QRectF(c.column * m_cellWidth, (lineIndex - topLine()) * m_cellHeight, width * m_cellWidth, m_cellHeight);
}

void TerminalView::paintEvent(QPaintEvent *event) {
    QPainter painter(viewport());
    const TerminalLook &look = TerminalLook::standard();
    painter.fillRect(event->rect(), look.background);
    if (!m_emulator) return;
    std::optional<TerminalRange> selected;
    if (m_selection && m_selection->selection()) {
        TerminalRange r = *m_selection->selection();
        if (r.end < r.start) std::swap(r.start, r.end);
        if (r.start != r.end) selected = r;
    }
    const int top = topLine();
    const int visibleRows = int(std::ceil(viewport()->height() / m_cellHeight));
    const int visibleColumns = int(std::ceil(viewport()->width() / m_cellWidth));
    const int count = m_emulator->lineCount();
    for (int r = 0; r < visibleRows && top + r < count; ++r) {
        const qreal y = r * m_cellHeight;
        if (y > event->rect().bottom() || y + m_cellHeight < event->rect().top()) continue;
        paintLine(painter, m_emulator->line(top + r), top + r, y, visibleColumns, selected);
    }
    if (hasFocus() && m_emulator->isCursorVisible()) {
        const QRectF cursor = cursorRect();
        if (cursor.bottom() > 0 && cursor.top() < viewport()->height()) painter.fillRect(cursor, look.cursor);
    }
}

void TerminalView::paintLine(QPainter &painter, const TerminalLine &line, int lineIndex, qreal y, int visibleColumns,
                             const std::optional<TerminalRange> &selected) {
    const TerminalLook &look = TerminalLook::standard();
    const bool reverseScreen = m_emulator->isReverseVideo();
    const int length = std::min(line.length(), visibleColumns);
    auto colorsOf = [&](const TerminalPen &pen) {
        QColor fg = look.colorOf(pen.foreground, true), bg = look.colorOf(pen.background, false);
        if (pen.has(TerminalPen::reverse) != reverseScreen) std::swap(fg, bg);
        return std::pair<QColor, QColor>(fg, bg);
    };

    // Backgrounds, in runs of one colour.
    for (int c = 0; c < length;) {
        const QColor bg = colorsOf(line.cell(c).pen).second;
        int end = c + 1;
        while (end < length && colorsOf(line.cell(end).pen).second == bg) ++end;
        if (bg != look.background) painter.fillRect(QRectF(c * m_cellWidth, y, (end - c) * m_cellWidth, m_cellHeight), bg);
        c = end;
    }
    if (reverseScreen && length < visibleColumns)
        painter.fillRect(QRectF(length * m_cellWidth, y, (visibleColumns - length) * m_cellWidth, m_cellHeight), look.foreground);

    if (selected && lineIndex >= selected->start.row && lineIndex <= selected->end.row) {
        const int from = lineIndex == selected->start.row ? selected->start.column : 0;
        const int to = lineIndex == selected->end.row ? selected->end.column : visibleColumns;
        if (to > from) painter.fillRect(QRectF(from * m_cellWidth, y, (to - from) * m_cellWidth, m_cellHeight), look.selection);
    }

    // Glyphs: runs of plain ASCII in one pen go out as one string, the rest cell by cell.
    const qreal baseline = y + m_baselineOffset;
    QString run;
    for (int c = 0; c < length;) {
        const TerminalCell &cell = line.cell(c);
        if (cell.codePoint == 0 || cell.codePoint == ' ') {
            ++c;
            continue;
        }
        const TerminalPen &pen = cell.pen;
        const size_t variant = size_t((pen.has(TerminalPen::bold) ? 1 : 0) | (pen.has(TerminalPen::italic) ? 2 : 0));
        painter.setFont(m_fonts[variant]);
        painter.setPen(colorsOf(pen).first);
        int end = c + 1;
        const bool ascii = cell.codePoint < 0x7F && cell.marks == 0;
        if (ascii && m_runsAllowed) {
            run.clear();
            run += QChar(char16_t(cell.codePoint));
            while (end < length) {
                const TerminalCell &next = line.cell(end);
                if (next.codePoint == 0 || next.codePoint >= 0x7F || next.marks != 0 || next.pen.foreground != pen.foreground ||
                    next.pen.flags != pen.flags || next.pen.underline != pen.underline)
                    break;
                run += QChar(char16_t(next.codePoint));
                ++end;
            }
            painter.drawText(QPointF(c * m_cellWidth, baseline), run);
        } else if (cell.codePoint >= 0x2500 && cell.codePoint <= 0x259F && cell.marks == 0) {
            // Box drawing and block elements are drawn for a line as tall as the font; stretched
            // to the taller cell they join the rows above and below.
            painter.save();
            painter.translate(c * m_cellWidth, y);
            painter.scale(1, m_cellHeight / m_fontHeight);
            painter.drawText(QPointF(0, m_ascent), line.cellText(c));
            painter.restore();
        } else {
            const int cells = cell.width == 2 ? 2 : 1;
            const QString glyph = line.cellText(c);
            const QRectF box(c * m_cellWidth, y, cells * m_cellWidth, m_cellHeight);
            const qreal advance = m_metrics[variant].horizontalAdvance(glyph);
            // A glyph narrower than its cells sits in their middle; a wider one is cut at them.
            const qreal x = box.left() + std::max<qreal>(0, (box.width() - advance) / 2);
            painter.save();
            painter.setClipRect(box);
            painter.drawText(QPointF(x, baseline), glyph);
            painter.restore();
            end = c + cells;
        }
        // Lines through and under the glyphs.
        const qreal left = c * m_cellWidth, right = end * m_cellWidth;
        if (pen.underline != TerminalPen::Underline::none) {
            const qreal uy = std::min(baseline + 2, y + m_cellHeight - 1.5);
            painter.drawLine(QPointF(left, uy), QPointF(right, uy));
            if (pen.underline == TerminalPen::Underline::doubled) painter.drawLine(QPointF(left, uy - 2), QPointF(right, uy - 2));
        }
        if (pen.has(TerminalPen::strike)) {
            const qreal sy = baseline - m_ascent * 0.3;
            painter.drawLine(QPointF(left, sy), QPointF(right, sy));
        }
        c = end;
    }
}

// --- keys ---------------------------------------------------------------------------------

bool TerminalView::isHostKey(const QKeyEvent &event) const {
    if (m_hostKeys.isEmpty()) return false;
    const QKeyCombination pressed(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
    return m_hostKeys.contains(pressed);
}

bool TerminalView::keepsKey(const QKeyEvent &event) const {
    if (isHostKey(event)) return true;
    return (event.modifiers() & kTerminalCtrl) && TerminalKeyRule::appChord(event).isNone();
}

bool TerminalView::event(QEvent *event) {
    if (event->type() == QEvent::ShortcutOverride) {
        // Every key but the host's and the application's chords is the program's: no shortcut
        // of the window may take it.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!isHostKey(*key) && TerminalKeyRule::appChord(*key).isNone()) {
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::KeyPress) {
        // Tab and Shift+Tab are keys of the program, not focus moves.
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void TerminalView::keyPressEvent(QKeyEvent *event) {
    if (!m_emulator || !m_selection) return event->ignore();
    if (TerminalCopyUtil::handleTerminalCopyKey(*m_emulator, *m_selection, *event)) return event->accept();
    if (isHostKey(*event)) return event->ignore();
    const TerminalKeyRule::AppChord chord = TerminalKeyRule::appChord(*event);
    if (chord.key == TerminalKeyRule::AppKey::paste) {
        pasteClipboard();
        return event->accept();
    }
    if (!chord.isNone()) return event->ignore(); // the application's, or nobody's
    if (!sendKeyEvent(*event)) return event->ignore();
    event->accept();
    scrollToBottom();
}

bool TerminalView::sendKeyEvent(const QKeyEvent &event) {
    const unsigned mods = terminalModifiers(event.modifiers());
    if (const auto key = specialKey(event.key())) {
        m_emulator->sendKey(*key, event.key() == Qt::Key_Backtab ? mods | terminalShift : mods);
        return true;
    }
    if (mods & terminalCtrl) {
        const auto c = chordCharacter(event);
        if (!c) return false;
        m_emulator->sendCharacter(*c, mods);
        return true;
    }
    const QString text = event.text();
    if (text.isEmpty()) return false;
    bool sent = false;
    for (const char32_t c : text.toUcs4()) {
        if (isControlText(c)) continue;
        m_emulator->sendCharacter(c, mods & terminalAlt);
        sent = true;
    }
    return sent;
}

void TerminalView::pasteClipboard() {
    const QString text = QGuiApplication::clipboard()->text();
    if (text.isEmpty()) return;
    m_emulator->paste(text);
    scrollToBottom();
}

void TerminalView::inputMethodEvent(QInputMethodEvent *event) {
    if (m_emulator && !event->commitString().isEmpty()) {
        m_emulator->sendText(event->commitString());
        scrollToBottom();
    }
    event->accept();
}

QVariant TerminalView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImCursorRectangle: return cursorRect().toRect();
    case Qt::ImFont: return m_fonts[0];
    case Qt::ImHints: return int(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    default: return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void TerminalView::focusInEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void TerminalView::focusOutEvent(QFocusEvent *event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

// --- mouse --------------------------------------------------------------------------------

bool TerminalView::viewportEvent(QEvent *event) {
    // A double click is two clicks to the program and to the selection alike.
    if (event->type() == QEvent::MouseButtonDblClick) {
        mousePressEvent(static_cast<QMouseEvent *>(event));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

bool TerminalView::reportsMouse() const {
    return m_emulator && m_emulator->mouseMode() != TerminalMouseMode::none &&
           !(m_selection && m_selection->isMouseReportingSuspended());
}

TerminalPosition TerminalView::reportCell(QPointF point) const {
    const int column = std::clamp(int(std::floor(point.x() / m_cellWidth)) + 1, 1, m_emulator->columns());
    // Reports are about the screen, whatever part of the history is shown.
    const int screenRow = topLine() + int(std::floor(point.y() / m_cellHeight)) - m_emulator->scrollbackCount();
    return {column, std::clamp(screenRow + 1, 1, m_emulator->rows())};
}

void TerminalView::sendMouse(TerminalMouseReport::Button button, TerminalMouseReport::Action action, QPointF point,
                             Qt::KeyboardModifiers modifiers) {
    TerminalMouseReport::Event e;
    e.button = button;
    e.action = action;
    const TerminalPosition cell = reportCell(point);
    e.column = cell.column;
    e.row = cell.row;
    e.modifiers = terminalModifiers(modifiers);
    const QByteArray bytes = TerminalMouseReport::reportFor(*m_emulator, e);
    if (!bytes.isEmpty()) m_emulator->sendBytes(bytes);
    m_lastReportCell = {e.column, e.row};
}

namespace {
std::optional<TerminalMouseReport::Button> reportButton(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton: return TerminalMouseReport::Button::left;
    case Qt::MiddleButton: return TerminalMouseReport::Button::middle;
    case Qt::RightButton: return TerminalMouseReport::Button::right;
    default: return std::nullopt;
    }
}
} // namespace

void TerminalView::mousePressEvent(QMouseEvent *event) {
    if (!m_emulator) return;
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (reportsMouse()) {
        if (const auto button = reportButton(event->button())) {
            m_reportButton = *button;
            sendMouse(*button, TerminalMouseReport::Action::press, event->position(), event->modifiers());
        }
        return event->accept();
    }
    if (event->button() != Qt::LeftButton || !m_selection) return QAbstractScrollArea::mousePressEvent(event);
    m_selecting = true;
    m_anchor = cellAt(event->position(), true);
    m_selection->clear();
    event->accept();
}

void TerminalView::mouseMoveEvent(QMouseEvent *event) {
    if (!m_emulator) return;
    if (m_selecting && m_selection) {
        const qreal y = event->position().y();
        if (y < 0) verticalScrollBar()->setValue(topLine() - 1);
        if (y > viewport()->height()) verticalScrollBar()->setValue(topLine() + 1);
        m_selection->setSelection({m_anchor, cellAt(event->position(), true)});
        return event->accept();
    }
    if (reportsMouse()) {
        if (reportCell(event->position()) != m_lastReportCell)
            sendMouse(m_reportButton, TerminalMouseReport::Action::motion, event->position(), event->modifiers());
        return event->accept();
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void TerminalView::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_emulator) return;
    if (m_selecting) {
        m_selecting = false;
        if (m_selection && m_selection->selection() && m_selection->selection()->start == m_selection->selection()->end)
            m_selection->clear();
        return event->accept();
    }
    if (m_reportButton != TerminalMouseReport::Button::none) {
        const auto button = std::exchange(m_reportButton, TerminalMouseReport::Button::none);
        if (reportsMouse()) sendMouse(button, TerminalMouseReport::Action::release, event->position(), event->modifiers());
        return event->accept();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TerminalView::wheelEvent(QWheelEvent *event) {
    if (!m_emulator || !m_emulator->isAltScreen() || !m_alternateScroll) {
        m_wheelRemainder = 0;
        return QAbstractScrollArea::wheelEvent(event);
    }
    // One step per line of scrolling, as the desktop's wheel setting counts lines per notch.
    const int unit = std::max(1, 120 / std::max(1, QApplication::wheelScrollLines()));
    m_wheelRemainder += event->angleDelta().y();
    while (std::abs(m_wheelRemainder) >= unit) {
        const bool up = m_wheelRemainder > 0;
        m_wheelRemainder += up ? -unit : unit;
        if (reportsMouse())
            sendMouse(up ? TerminalMouseReport::Button::wheelUp : TerminalMouseReport::Button::wheelDown,
                      TerminalMouseReport::Action::press, event->position(), event->modifiers());
        else
            m_emulator->sendKey(up ? TerminalKey::up : TerminalKey::down);
    }
    event->accept();
}
