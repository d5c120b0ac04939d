#include "presentation/widgets/code_editor_control/code_completion.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>

#include "domain/services/code_editor/code_symbol_extractor.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/code_editor_control/code_suggestion_list.h"

CodeCompletion::CodeCompletion(CodeEditorSurface &editor, QObject *parent) : QObject(parent), m_editor(editor) {
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CodeCompletion::computeSuggestions);
}

CodeCompletion::~CodeCompletion() {
    qApp->removeEventFilter(this);
    delete m_list; // a child of the window, not of the editor
}

void CodeCompletion::onTextChangedForSnippet() {
    const TextSelection sel = m_editor.editorSelection();
    // Only the character before the caret: reading the whole text would cost a key its length.
    const QString before = sel.isCollapsed() && sel.base > 0 ? m_editor.editorMid(sel.base - 1, 1) : QString();
    if (before.size() == 1 && code_symbols::isWordChar(before[0])) {
        m_timer.start(codeEditorTimings().completionDelayMs);
        return;
    }
    dismissSuggestions();
}

QString CodeCompletion::currentWord() const {
    const TextSelection sel = m_editor.editorSelection();
    const QString &text = m_editor.editorText();
    if (!sel.isValid() || !sel.isCollapsed() || sel.base > text.size()) return {};
    int start = sel.base;
    while (start > 0 && code_symbols::isWordChar(text[start - 1])) --start;
    return text.mid(start, sel.base - start);
}

void CodeCompletion::computeSuggestions() {
    const QString typed = currentWord();
    if (typed.isEmpty()) {
        dismissSuggestions();
        return;
    }
    QList<CodeSnippet> list = SnippetEngine::getSuggestions(m_editor.completionLanguage(), typed);
    QStringList labels;
    for (const CodeSnippet &s : list) labels << s.label.toLower();
    // Words of the text around the caret only, in a large text: a scan of the whole would stall
    // the key that shows the list.
    constexpr qsizetype kWordWindow = 1 << 20;
    const QString &text = m_editor.editorText();
    const qsizetype caret = qBound(qsizetype(0), qsizetype(m_editor.editorSelection().extent), text.size());
    const qsizetype from = qBound(qsizetype(0), caret - kWordWindow / 2, qMax(qsizetype(0), text.size() - kWordWindow));
    const QString words = text.size() > kWordWindow ? text.mid(from, kWordWindow) : text;
    for (const CodeSnippet &w : SnippetEngine::getBufferSuggestions(words, typed))
        if (!labels.contains(w.label.toLower())) list.append(w);
    if (list.size() > 8) list.resize(8);
    if (list.isEmpty()) {
        dismissSuggestions();
        return;
    }
    m_suggestions = list;
    m_selected = 0;
    showSuggestionOverlay();
}

void CodeCompletion::showSuggestionOverlay() {
    QWidget *box = m_editor.editorBox();
    QPlainTextEdit *area = m_editor.textArea();
    if (m_suggestions.isEmpty() || !box->isVisible()) return;
    QWidget *window = box->window();
    if (!m_list || m_list->parentWidget() != window) {
        delete m_list;
        m_list = new CodeSuggestionList(window);
        connect(m_list, &CodeSuggestionList::rowClicked, this, [this](int row) {
            if (row >= 0 && row < m_suggestions.size()) applySnippet(m_suggestions[row]);
        });
    }
    m_list->setEntries(m_suggestions, m_selected, m_editor.isDark(), m_editor.accentColor());

    // Where the word starts and the caret's line, in the window's coordinates.
    const QString &text = m_editor.editorText();
    const int end = qBound(0, m_editor.editorSelection().extent, int(text.size()));
    const int start = qBound(0, end - int(currentWord().size()), int(text.size()));
    QTextCursor c(area->document());
    c.setPosition(start);
    const QPoint wordStart = area->viewport()->mapTo(window, area->cursorRect(c).topLeft());
    c.setPosition(end);
    const QRect caret = area->cursorRect(c);
    const QPoint caretTop = area->viewport()->mapTo(window, caret.topLeft());
    const int lineTop = caretTop.y(), lineBottom = caretTop.y() + caret.height();
    const QRect editor(box->mapTo(window, QPoint(0, 0)), box->size());

    const int left = qBound(editor.left(), wordStart.x(), qMax(editor.left(), editor.right() + 1 - 328));
    const int below = editor.bottom() + 1 - lineBottom;
    const int above = lineTop - editor.top();
    int top;
    if (below >= 200 || above <= 200) {
        top = qBound(editor.top(), lineBottom + 2, qMax(editor.top(), editor.bottom() + 1 - 40));
    } else {
        // Above the line, the list's lower edge 2 over it (a short list does not float off).
        top = qBound(editor.top(), lineTop - 2 - m_list->height(), editor.bottom() + 1);
    }
    m_list->move(left, top);
    m_list->show();
    m_list->raise();
    qApp->installEventFilter(this);
    // After the frame, the selected row in view.
    QPointer<CodeSuggestionList> list = m_list;
    QTimer::singleShot(0, this, [list] {
        if (list) list->revealSelected();
    });
}

void CodeCompletion::move(int step) {
    const int n = int(m_suggestions.size());
    if (n == 0) return;
    m_selected = ((m_selected + step) % n + n) % n;
    showSuggestionOverlay();
}

void CodeCompletion::applySelected() {
    if (m_selected >= 0 && m_selected < m_suggestions.size()) applySnippet(m_suggestions[m_selected]);
}

void CodeCompletion::applySnippet(const CodeSnippet &snippet) {
    const QString typed = currentWord();
    const TextSelection sel = m_editor.editorSelection();
    const SnippetEngine::Applied r = SnippetEngine::applySnippet(sel.start(), m_editor.editorText(), snippet, typed);
    m_editor.applyEdit(r.text, TextSelection::collapsed(r.caret));
    dismissSuggestions();
}

void CodeCompletion::dismissSuggestions() {
    m_timer.stop();
    m_suggestions.clear();
    m_selected = 0;
    qApp->removeEventFilter(this);
    if (m_list) m_list->hide();
}

bool CodeCompletion::eventFilter(QObject *watched, QEvent *event) {
    // A press anywhere but on the list closes it, and still reaches what it landed on.
    if (event->type() == QEvent::MouseButtonPress && m_list && m_list->isVisible()) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w != m_list && !m_list->isAncestorOf(w)) dismissSuggestions();
    }
    return QObject::eventFilter(watched, event);
}
