#include "presentation/widgets/code_editor_control/code_definition_link.h"

#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "domain/services/code_editor/code_symbol_extractor.h"
#include "presentation/widgets/code_editor_control/code_definition_card.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"

namespace {

constexpr int kCaretWidth = 2; // the caret's rectangle, as the pointer test counts it

} // namespace

CodeDefinitionLink::CodeDefinitionLink(CodeEditorSurface &editor, QObject *parent) : QObject(parent), m_editor(editor) {
    m_hoverTimer.setSingleShot(true);
    m_dismissTimer.setSingleShot(true);
    connect(&m_hoverTimer, &QTimer::timeout, this, [this] { resolveHoverAt(m_hoverPos); });
    connect(&m_dismissTimer, &QTimer::timeout, this, &CodeDefinitionLink::clearLink);
    QWidget *viewport = m_editor.textArea()->viewport();
    viewport->setMouseTracking(true);
    viewport->installEventFilter(this);
}

CodeDefinitionLink::~CodeDefinitionLink() { delete m_card; }

bool CodeDefinitionLink::enabled() const { return m_editor.definitionResolver() && m_editor.goToDefinition(); }

bool CodeDefinitionLink::eventFilter(QObject *watched, QEvent *event) {
    if (watched != m_editor.textArea()->viewport() || !enabled()) return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->buttons() == Qt::NoButton) onTextHover(m->position().toPoint());
        break;
    }
    case QEvent::Leave: scheduleLinkDismiss(); break;
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton && onTextPointerDown(m->position().toPoint(), m->modifiers())) return true;
        break;
    }
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

void CodeDefinitionLink::onTextHover(const QPoint &pos) {
    if (!enabled()) return;
    m_hoverTimer.stop();
    if (m_link && m_link->rect.contains(pos)) {
        m_dismissTimer.stop();
        return;
    }
    m_hoverPos = pos;
    m_hoverTimer.start(codeEditorTimings().hoverDelayMs);
}

bool CodeDefinitionLink::onTextPointerDown(const QPoint &pos, Qt::KeyboardModifiers modifiers) {
    if (!enabled() || !m_link) return false;
    // Cmd arrives as Control on macOS, and the Control key as Meta.
    if (!(modifiers & (Qt::ControlModifier | Qt::MetaModifier)) || !m_link->rect.contains(pos)) return false;
    goTo(m_link->results.first());
    return true;
}

void CodeDefinitionLink::scheduleLinkDismiss() { m_dismissTimer.start(codeEditorTimings().linkDismissMs); }

std::optional<std::pair<int, int>> CodeDefinitionLink::wordRangeAt(const QString &text, int offset) {
    if (text.isEmpty()) return std::nullopt;
    const int o = qBound(0, offset, int(text.size()));
    int anchor;
    if (o < text.size() && code_symbols::isWordChar(text[o]))
        anchor = o;
    else if (o > 0 && code_symbols::isWordChar(text[o - 1]))
        anchor = o - 1;
    else
        return std::nullopt;
    int start = anchor, end = anchor + 1;
    while (start > 0 && code_symbols::isWordChar(text[start - 1])) --start;
    while (end < text.size() && code_symbols::isWordChar(text[end])) ++end;
    return std::make_pair(start, end);
}

void CodeDefinitionLink::resolveHoverAt(const QPoint &pos) {
    QPlainTextEdit *area = m_editor.textArea();
    const QString &text = m_editor.editorText();
    if (!enabled() || !area->isVisible()) return clearLink();
    const int offset = area->cursorForPosition(pos).position();
    const auto range = wordRangeAt(text, offset);
    if (!range) return clearLink();
    const auto [start, end] = *range;
    const QString word = text.mid(start, end - start);
    if (!code_symbols::isSymbolCandidate(word) || code_symbols::insideStringOrComment(text, start)) return clearLink();

    QTextCursor c(area->document());
    c.setPosition(start);
    const QRect first = area->cursorRect(c);
    c.setPosition(end);
    const QRect last = area->cursorRect(c);
    // The nearest position of a point past a line's end is its last word: only a point on the
    // word (2 pixels of play) links it.
    const bool onWord = pos.x() >= first.left() - 2 && pos.x() <= last.left() + kCaretWidth + 2 && pos.y() >= first.top() - 2 &&
                        pos.y() <= first.top() + first.height() + 2;
    if (!onWord) return clearLink();

    DefinitionQuery query;
    query.word = word;
    query.line = int(QStringView(text).left(start).count(QLatin1Char('\n'))) + 1;
    query.receiver = code_symbols::receiverBefore(text, start);
    const QList<CodeSymbol> results = m_editor.definitionResolver()(query);
    if (results.isEmpty()) return clearLink();

    const QRect rect(first.left(), first.top(), last.left() - first.left(), last.top() + last.height() - first.top());
    if (m_link && m_link->word == word && m_link->rect == rect) return; // the card stays as it is
    m_link = DefinitionLink{word, rect, results, start, end};
    updateUnderline();
    showDefOverlay();
}

void CodeDefinitionLink::updateUnderline() {
    QList<QTextEdit::ExtraSelection> selections;
    if (m_link) {
        QTextEdit::ExtraSelection s;
        s.cursor = QTextCursor(m_editor.textArea()->document());
        s.cursor.setPosition(m_link->start);
        s.cursor.setPosition(m_link->end, QTextCursor::KeepAnchor);
        s.format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
        s.format.setUnderlineColor(m_editor.accentColor());
        selections << s;
    }
    m_editor.setExtraSelections(kDefinitionLinkLayer, selections);
}

void CodeDefinitionLink::showDefOverlay() {
    removeDefOverlay();
    if (!m_link) return;
    QWidget *box = m_editor.editorBox();
    QWidget *window = box->window();
    QWidget *viewport = m_editor.textArea()->viewport();
    if (!box->isVisible()) return;
    m_card = new CodeDefinitionCard(m_link->results, m_editor.isDark(), m_editor.accentColor(), window);
    connect(m_card, &CodeDefinitionCard::chosen, this, &CodeDefinitionLink::goTo);
    connect(m_card, &CodeDefinitionCard::entered, &m_dismissTimer, &QTimer::stop);
    connect(m_card, &CodeDefinitionCard::left, this, &CodeDefinitionLink::scheduleLinkDismiss);

    const QPoint word = viewport->mapTo(window, m_link->rect.topLeft());
    const QRect editor(box->mapTo(window, QPoint(0, 0)), box->size());
    const int left = qBound(editor.left(), word.x(), qMax(editor.left(), editor.right() + 1 - (CodeDefinitionCard::kWidth + 8)));
    const int top = word.y() - editor.top() > 120 ? word.y() - 4 - m_card->height() : word.y() + m_link->rect.height() + 4;
    m_card->move(left, top);
    m_card->show();
    m_card->raise();
}

void CodeDefinitionLink::removeDefOverlay() {
    if (!m_card) return;
    m_card->hide();
    m_card->deleteLater(); // it may be the one delivering this click
    m_card = nullptr;
}

void CodeDefinitionLink::clearLink() {
    m_hoverTimer.stop();
    if (!m_link && !m_card) return;
    m_link.reset();
    updateUnderline();
    removeDefOverlay();
}

void CodeDefinitionLink::goTo(const CodeSymbol &symbol) {
    const CodeSymbol chosen = symbol; // the card that holds it goes with the link
    clearLink();
    if (m_editor.goToDefinition()) m_editor.goToDefinition()(chosen);
}
