#include "presentation/widgets/code_editor_control/syntax_code_editor.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/theme/app_theme.h"
#include "core/utils/syntax_block_highlighter.h"
#include "presentation/widgets/code_editor_control/code_completion.h"
#include "presentation/widgets/code_editor_control/code_definition_link.h"
#include "presentation/widgets/code_editor_control/code_find_bar.h"
#include "presentation/widgets/code_editor_control/code_text_controller.h"

namespace {

constexpr int kStripWidth = 2; // between the divider and the text: 10 px document margin + 2 = 12
constexpr int kTextInset = 10;
constexpr int kEndInset = 40;    // free space after the longest line and below the last one
constexpr int kCaretInset = 20;  // a caret the user moves stays this far inside the view

QColor editorDivider(bool isDark) { return QColor::fromRgba(isDark ? 0xFF21262D : 0xFFE2E8F0); }

QColor bandColour(bool isDark) {
    QColor c = isDark ? QColor(Qt::white) : QColor(Qt::black);
    c.setAlphaF(0.045f);
    return c;
}

// QPlainTextEdit has one document margin for every side; the right and bottom insets are
// larger. The scroll range follows documentSize() (its width) and the blocks' rectangles from
// the last one up (its height), so the extra space is added there.
class InsetDocumentLayout : public QPlainTextDocumentLayout {
public:
    using QPlainTextDocumentLayout::QPlainTextDocumentLayout;

    QSizeF documentSize() const override {
        const QSizeF size = QPlainTextDocumentLayout::documentSize();
        return {size.width() + (kEndInset - kTextInset), size.height()};
    }
    QRectF blockBoundingRect(const QTextBlock &block) const override {
        QRectF r = QPlainTextDocumentLayout::blockBoundingRect(block);
        // QPlainTextEdit keeps two document margins free below the last line when it counts the
        // lines that fit; with the block's own margin that leaves 30, so 10 more make 40.
        if (r.isValid() && !block.next().isValid()) r.adjust(0, 0, 0, kEndInset - 3 * kTextInset);
        return r;
    }

protected:
    // The layout finds the changed blocks up to from + removed + added, past the new text: the
    // highlighter's recolouring of the typed line (its whole length, merged into the edit)
    // then reaches the next line, and Qt repaints the whole view for every key. The new text
    // ends at from + added; a pure deletion keeps Qt's reckoning.
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        QPlainTextDocumentLayout::documentChanged(from, charsAdded > 0 ? 0 : charsRemoved, charsAdded);
    }
};

} // namespace

// The text field: keys go to the control's rules first; the cursor is drawn in the theme's
// cursor colour, which QPlainTextEdit cannot do itself (its cursor takes the text colour).
class CodeTextArea : public QPlainTextEdit {
public:
    explicit CodeTextArea(SyntaxCodeEditor *editor) : QPlainTextEdit(editor), m_editor(editor) {
        setCursorWidth(0);
        m_blink.setInterval(qMax(250, QApplication::cursorFlashTime() / 2));
        connect(&m_blink, &QTimer::timeout, this, [this] {
            m_cursorOn = !m_cursorOn;
            updateCaret();
        });
        connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] {
            m_cursorOn = true;
            if (hasFocus()) m_blink.start();
            updateCaret();
        });
    }

    QColor cursorColour;

    QTextBlock firstVisible() const { return firstVisibleBlock(); }
    void setLeftMargin(int width) { setViewportMargins(width, 0, 0, 0); }
    QRectF geometryOf(const QTextBlock &block) const { return blockBoundingGeometry(block).translated(contentOffset()); }

protected:
    bool event(QEvent *e) override {
        if (e->type() == QEvent::ShortcutOverride) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (m_editor->wantsKey(k->key(), k->modifiers())) {
                e->accept();
                return true;
            }
        }
        return QPlainTextEdit::event(e);
    }

    void keyPressEvent(QKeyEvent *e) override {
        if (m_editor->handleKey(e->key(), e->modifiers())) {
            e->accept();
        } else {
            QPlainTextEdit::keyPressEvent(e);
        }
        m_editor->revealCursor();
    }
    void inputMethodEvent(QInputMethodEvent *e) override {
        QPlainTextEdit::inputMethodEvent(e);
        m_editor->revealCursor();
    }
    void mouseReleaseEvent(QMouseEvent *e) override {
        QPlainTextEdit::mouseReleaseEvent(e);
        m_editor->revealCursor();
    }

    // Tab is text here, never a focus move.
    bool focusNextPrevChild(bool) override { return false; }

    void focusInEvent(QFocusEvent *e) override {
        QPlainTextEdit::focusInEvent(e);
        m_cursorOn = true;
        m_blink.start();
    }
    void focusOutEvent(QFocusEvent *e) override {
        QPlainTextEdit::focusOutEvent(e);
        m_blink.stop();
        updateCaret();
    }

    void paintEvent(QPaintEvent *e) override {
        QPlainTextEdit::paintEvent(e);
        if (!hasFocus() || !m_cursorOn) return;
        QPainter p(viewport());
        m_caretDrawn = caretBar();
        p.fillRect(m_caretDrawn, cursorColour);
    }

    void resizeEvent(QResizeEvent *e) override {
        QPlainTextEdit::resizeEvent(e);
        m_editor->updateGeometries();
    }

    void scrollContentsBy(int dx, int dy) override {
        QPlainTextEdit::scrollContentsBy(dx, dy);
        Q_EMIT m_editor->scrolled();
    }

private:
    QRect caretBar() const {
        const QRect r = cursorRect();
        return QRect(r.left(), r.top(), 2, r.height());
    }
    // Only the bar drawn last and the one to draw now are repainted: a whole view per key would
    // cost more than the edit itself.
    void updateCaret() {
        viewport()->update(m_caretDrawn);
        viewport()->update(caretBar());
    }
    SyntaxCodeEditor *m_editor;
    QTimer m_blink;
    bool m_cursorOn = true;
    QRect m_caretDrawn;
};

// Line numbers of the visible lines (one more above and below), the divider, and the strip
// before the text where the current-line band continues.
class CodeGutter : public QWidget {
public:
    CodeGutter(SyntaxCodeEditor *editor, QWidget *area) : QWidget(area), m_editor(editor) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        const EditorThemeData &theme = m_editor->theme();
        const int gw = m_editor->gutterWidth();
        p.fillRect(QRect(0, 0, gw, height()), theme.gutterBackground);
        p.fillRect(QRect(gw, 0, 1, height()), editorDivider(m_editor->params().isDark));
        p.fillRect(QRect(gw + 1, 0, kStripWidth, height()), theme.background);

        CodeTextArea *area = m_editor->m_area;
        const int viewportTop = area->viewport()->mapTo(area, QPoint(0, 0)).y() - y();
        QTextBlock block = area->firstVisible();
        if (block.previous().isValid()) block = block.previous();
        QFont regular = SyntaxCodeEditor::codeFont(12);
        QFont bold = regular;
        bold.setWeight(QFont::Bold);
        const int current = m_editor->currentLine();
        bool pastBottom = false;
        for (; block.isValid(); block = block.next()) {
            // Where the line is drawn: the block's place plus its layout's first line (the first
            // and last blocks' rectangles also hold the document margin).
            const QTextLayout *layout = block.layout();
            const QRectF line = layout->lineCount() > 0 ? layout->lineAt(0).rect() : QRectF();
            const qreal top = area->geometryOf(block).top() + layout->position().y() + line.top() + viewportTop;
            const bool isCurrent = block.blockNumber() == current;
            if (isCurrent) p.fillRect(QRectF(gw + 1, top, kStripWidth, line.height()), bandColour(m_editor->params().isDark));
            p.setFont(isCurrent ? bold : regular);
            p.setPen(isCurrent ? theme.cursorColor : theme.lineNumberColor);
            p.drawText(QRectF(0, top, gw - 8, line.height()), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(block.blockNumber() + 1));
            if (pastBottom) break; // the one after the last visible line
            if (top + line.height() > height()) pastBottom = true;
        }
    }

private:
    SyntaxCodeEditor *m_editor;
};

SyntaxCodeEditor::SyntaxCodeEditor(Params params, QWidget *parent) : QWidget(parent), m_params(std::move(params)) {
    Q_ASSERT(m_params.controller);
    // 1. The scroll position: the host's, or one of our own.
    m_scroll = m_params.scrollController;
    m_ownsScroll = !m_scroll;
    if (m_ownsScroll) m_scroll = new CodeScrollController(this);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_area = new CodeTextArea(this);
    m_gutter = new CodeGutter(this, m_area);
    m_area->setObjectName(QStringLiteral("codeEditorText"));
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_area->setFont(codeFont(13));
    m_area->setTabStopDistance(QFontMetricsF(m_area->font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    auto *document = new QTextDocument(m_area);
    document->setDocumentLayout(new InsetDocumentLayout(document));
    document->setDefaultFont(m_area->font());
    m_area->setDocument(document);
    m_area->document()->setDocumentMargin(kTextInset);
    m_column->addWidget(m_area, 1);

    // 2. The document starts with the host's text; its selection is not taken over.
    m_controller = m_params.controller;
    m_syncing = true;
    QString loaded = m_breaks.load(m_controller->text());
    if (m_params.degraded) {
        loaded = code_edit::cutIntoPieces(loaded);
        m_area->setReadOnly(true);
    }
    m_sharesHost = m_breaks.isIdentity() && !m_params.degraded;
    if (!m_sharesHost) m_text = loaded;
    m_hostRevision = m_controller->revision();
    m_area->setPlainText(loaded);
    m_syncing = false;
    // Before the highlighter's own listener: the span is taken over before the highlighter
    // reports the formats it changed, which arrive as changes of equal text.
    connect(m_area->document(), &QTextDocument::contentsChange, this, &SyntaxCodeEditor::onContentsChange);
    m_highlighter = new SyntaxBlockHighlighter(m_area->document());

    // 3. The theme, and 4. the line count.
    m_lineCount = m_area->document()->blockCount();
    applyTheme();
    updateColouring();
    m_highlighter->setLanguage(m_params.language);

    // 5. Listeners.
    bindController(m_controller);
    connect(m_area->document(), &QTextDocument::contentsChanged, this, &SyntaxCodeEditor::onInternalChange);
    connect(m_area, &QPlainTextEdit::cursorPositionChanged, this, &SyntaxCodeEditor::updateCurrentLine);
    connect(m_area, &QPlainTextEdit::selectionChanged, this, &SyntaxCodeEditor::updateCurrentLine); // a new base alone
    connect(m_area, &QPlainTextEdit::cursorPositionChanged, this, &SyntaxCodeEditor::selectionMoved);
    connect(m_area, &QPlainTextEdit::selectionChanged, this, &SyntaxCodeEditor::selectionMoved);
    // The gutter shares the view's rows: a change of some lines repaints their band of it only.
    connect(m_area, &QPlainTextEdit::updateRequest, m_gutter, [this](const QRect &rect, int dy) {
        if (dy != 0 || rect.height() >= m_area->viewport()->height())
            m_gutter->update();
        else
            m_gutter->update(0, rect.top(), m_gutter->width(), rect.height());
    });
    connect(m_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        m_scroll->setPosition(v);
        m_gutter->update();
    });
    connect(this, &SyntaxCodeEditor::scrolled, this, [this] {
        if (m_link) m_link->clearLink();
    });
    connect(m_scroll, &CodeScrollController::positionChanged, m_area->verticalScrollBar(), &QScrollBar::setValue);
    connect(&editorThemeNotifier(), &EditorThemeNotifier::changed, this, &SyntaxCodeEditor::applyTheme);

    // The find bar, completion and the definition link.
    m_find = new CodeFindBar(*this, this);
    m_completion = new CodeCompletion(*this, this);
    m_link = new CodeDefinitionLink(*this, this);
    setFindBar(m_find);
    SyntaxCodeEditorFeatures features;
    features.openFindBar = [this](bool withReplace) { m_find->openFindBar(withReplace); };
    features.findBarOpen = [this] { return m_find->isOpen(); };
    features.closeFindBar = [this] { m_find->closeFindBar(); };
    features.suggestionCount = [this] { return int(m_completion->suggestions().size()); };
    features.moveSuggestion = [this](int step) { m_completion->move(step); };
    features.applySuggestion = [this] { m_completion->applySelected(); };
    features.dismissSuggestions = [this] { m_completion->dismissSuggestions(); };
    setFeatures(std::move(features));

    // 6. The current line, and 7. the stored theme choice.
    updateCurrentLine();
    updateGeometries();
    ensureEditorThemeLoaded();
}

SyntaxCodeEditor::~SyntaxCodeEditor() {
    // The features see the control through its surface: they go first.
    disconnect(m_area, nullptr, this, nullptr);
    delete std::exchange(m_link, nullptr);
    delete std::exchange(m_completion, nullptr);
    delete std::exchange(m_find, nullptr);
    // Listeners on what the host passed go with us; the objects themselves stay the host's.
    if (m_controller) disconnect(m_controller, nullptr, this, nullptr);
    if (!m_ownsScroll && m_scroll) disconnect(m_scroll, nullptr, this, nullptr);
    disconnect(&editorThemeNotifier(), nullptr, this, nullptr);
    if (m_area) disconnect(m_area->document(), nullptr, this, nullptr);
}

QPlainTextEdit *SyntaxCodeEditor::textArea() const { return m_area; }
QWidget *SyntaxCodeEditor::gutter() const { return m_gutter; }

void SyntaxCodeEditor::bindController(CodeTextController *controller) {
    connect(controller, &CodeTextController::changed, this, &SyntaxCodeEditor::onExternalChange);
}

void SyntaxCodeEditor::setParams(Params params) {
    const bool languageChanged = params.language != m_params.language;
    const bool coloursChanged = params.isDark != m_params.isDark || params.accentColor != m_params.accentColor;
    CodeTextController *old = m_controller;
    params.scrollController = m_params.scrollController; // the one chosen at creation stays
    m_params = std::move(params);
    if (coloursChanged) {
        applyTheme();
        m_find->refreshLook();
    }
    if (languageChanged) m_highlighter->setLanguage(m_params.language);
    if (m_params.controller != old) {
        if (old) disconnect(old, nullptr, this, nullptr);
        m_controller = m_params.controller;
        bindController(m_controller);
        m_hostRevision = ~quint64(0); // another controller: its text is taken over whatever its count
        onExternalChange();
    }
}

QString SyntaxCodeEditor::documentText() const {
    QString text = m_area->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

const QString &SyntaxCodeEditor::editorText() const {
    return m_sharesHost && m_controller ? m_controller->text() : m_text;
}

QString SyntaxCodeEditor::editorMid(int start, int length) const {
    return m_sharesHost && m_controller ? m_controller->mid(start, length) : m_text.mid(start, length);
}

qsizetype SyntaxCodeEditor::editorLength() const {
    return m_sharesHost && m_controller ? m_controller->length() : m_text.size();
}

TextSelection SyntaxCodeEditor::editorSelection() const {
    const QTextCursor c = m_area->textCursor();
    return {c.anchor(), c.position()};
}

TextSelection SyntaxCodeEditor::hostSelection() const {
    const TextSelection s = editorSelection();
    return {m_breaks.toHost(s.base), m_breaks.toHost(s.extent)};
}

bool SyntaxCodeEditor::isColoured() const {
    return m_highlighter->colouring() && m_params.language != QLatin1String("plaintext");
}

// One span of the document changed: the editor's text, the break map and the host's text
// follow that span alone, so a key costs the same in a large file as in a small one.
void SyntaxCodeEditor::onContentsChange(int position, int removed, int added) {
    if (m_syncing || m_params.degraded) return; // a host change: the whole text is taken over afterwards
    QTextDocument *document = m_area->document();
    const bool shared = m_sharesHost && m_controller;
    const int oldLength = int(editorLength());
    const int newLength = document->characterCount() - 1;
    position = qBound(0, position, oldLength);
    removed = qBound(0, removed, oldLength - position);
    // QTextDocument counts the closing paragraph of the last block in a change that touches
    // it; the lengths say how much really came in.
    const int inserted = newLength - (oldLength - removed);
    if (inserted < 0 || inserted > added + 1) {
        const QString &current = editorText();
        const QString now = documentText();
        m_breaks.follow(current, now, position);
        if (shared) {
            m_controller->replaceSpan(0, oldLength, now);
        } else {
            m_text = now;
            m_hostWhole = true;
        }
        m_textDirty = true;
        return;
    }
    QTextCursor span(document);
    span.setPosition(position);
    span.setPosition(position + inserted, QTextCursor::KeepAnchor);
    QString with = span.selectedText();
    with.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QString was = shared ? m_controller->mid(position, removed) : m_text.mid(position, removed);
    if (was == with) return; // formats only
    const int hostStart = m_breaks.toHost(position);
    const int hostLength = m_breaks.toHost(position + removed) - hostStart;
    // The text before `position` is unchanged, so its block number counts the breaks before it.
    m_breaks.edit(position, document->findBlock(position).blockNumber(), was, with);
    if (shared) {
        m_controller->replaceSpan(position, removed, with);
    } else {
        if (m_controller && !m_hostWhole) m_controller->replaceSpan(hostStart, hostLength, m_breaks.newToHost(with));
        textedit::replaceInPlace(m_text, position, removed, with);
    }
    m_textDirty = true;
}

void SyntaxCodeEditor::onInternalChange() {
    if (m_syncing || m_deferSync || !m_textDirty) return;
    m_textDirty = false;
    updateLineCount();
    updateColouring();
    Q_EMIT textEdited();
    if (m_find) m_find->editorTextChanged();
    valueChanged();
    if (!m_controller) return;
    m_syncing = true;
    if (std::exchange(m_hostWhole, false))
        m_controller->setValue(m_breaks.toHost(m_text), hostSelection(), TextRange{});
    else
        m_controller->finishEdit(hostSelection());
    m_hostRevision = m_controller->revision();
    if (m_params.onChanged) m_params.onChanged(m_controller->text());
    m_syncing = false;
}

void SyntaxCodeEditor::onExternalChange() {
    if (m_syncing || !m_controller) return;
    if (m_controller->revision() == m_hostRevision) return; // the selection alone is not copied
    const QString &host = m_controller->text();
    m_syncing = true;
    // The text shown until now: the host's is already the new one when the two were shared.
    const QString old = m_sharesHost ? documentText() : m_text;
    const QString text = m_params.degraded ? code_edit::cutIntoPieces(m_breaks.load(host)) : m_breaks.load(host);
    const TextSelection sel = m_controller->selection();
    std::optional<TextSelection> inside;
    if (sel.isValid()) inside = TextSelection{m_breaks.toEditor(sel.base), m_breaks.toEditor(sel.extent)};
    replaceText(old, text, inside);
    m_sharesHost = m_breaks.isIdentity() && !m_params.degraded;
    m_text = m_sharesHost ? QString() : text;
    m_hostRevision = m_controller->revision();
    m_textDirty = m_hostWhole = false;
    m_syncing = false;
    updateLineCount();
    updateColouring();
    if (m_find) m_find->editorTextChanged();
    valueChanged();
}

namespace {

// Units two texts share at their start / end, compared a page at a time.
int commonPrefix(QStringView a, QStringView b) {
    const qsizetype n = qMin(a.size(), b.size());
    constexpr qsizetype kPage = 2048;
    qsizetype i = 0;
    while (i + kPage <= n && std::memcmp(a.data() + i, b.data() + i, size_t(kPage) * sizeof(QChar)) == 0) i += kPage;
    while (i < n && a[i] == b[i]) ++i;
    return int(i);
}

int commonSuffix(QStringView a, QStringView b, int limit) {
    qsizetype i = 0;
    constexpr qsizetype kPage = 2048;
    while (i + kPage <= limit &&
           std::memcmp(a.data() + a.size() - i - kPage, b.data() + b.size() - i - kPage, size_t(kPage) * sizeof(QChar)) == 0)
        i += kPage;
    while (i < limit && a[a.size() - 1 - i] == b[b.size() - 1 - i]) ++i;
    return int(i);
}

} // namespace

// Replaces only the span that differs, as one undoable edit, so the rest keeps its colours.
// `old` is read before the edit only (it may be the host's text, which the edit changes).
void SyntaxCodeEditor::replaceText(const QString &old, const QString &text, std::optional<TextSelection> selection) {
    const int no = int(old.size()), nn = int(text.size());
    const int prefix = commonPrefix(old, text);
    const int suffix = commonSuffix(old, text, qMin(no, nn) - prefix);
    QTextCursor c(m_area->document());
    c.beginEditBlock();
    c.setPosition(prefix);
    c.setPosition(no - suffix, QTextCursor::KeepAnchor);
    c.insertText(text.mid(prefix, nn - prefix - suffix));
    c.endEditBlock();
    if (selection) {
        const int len = nn;
        QTextCursor s(m_area->document());
        s.setPosition(qBound(0, selection->base, len));
        s.setPosition(qBound(0, selection->extent, len), QTextCursor::KeepAnchor);
        m_area->setTextCursor(s);
    }
}

void SyntaxCodeEditor::applyRule(const std::optional<TextEditResult> &result) {
    if (!result) return;
    m_deferSync = true;
    replaceText(editorText(), result->text, result->selection);
    m_deferSync = false;
    onInternalChange();
    valueChanged(); // also when only the selection moved
}

void SyntaxCodeEditor::applyEdit(const QString &text, TextSelection selection) { applyRule(TextEditResult{text, selection}); }

void SyntaxCodeEditor::setEditorSelection(TextSelection selection) {
    const int len = int(editorText().size());
    QTextCursor c(m_area->document());
    c.setPosition(qBound(0, selection.base, len));
    c.setPosition(qBound(0, selection.extent, len), QTextCursor::KeepAnchor);
    m_area->setTextCursor(c);
}

void SyntaxCodeEditor::selectionMoved() {
    if (!m_syncing && !m_deferSync) valueChanged();
}

void SyntaxCodeEditor::valueChanged() {
    if (m_completion) m_completion->onTextChangedForSnippet();
    if (m_link) m_link->clearLink();
}

qreal SyntaxCodeEditor::linePitch() const {
    const QTextLayout *layout = m_area->document()->firstBlock().layout();
    const qreal pitch = layout && layout->lineCount() > 0 ? layout->lineAt(0).height() : QFontMetricsF(m_area->font()).lineSpacing();
    return qMax<qreal>(1, pitch);
}

void SyntaxCodeEditor::animateScrollTo(int line, int durationMs) {
    QScrollBar *bar = m_area->verticalScrollBar();
    if (!m_scrollAnimation) {
        m_scrollAnimation = new QPropertyAnimation(bar, "value", this);
        m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_scrollAnimation->stop();
    m_scrollAnimation->setDuration(qMax(0, durationMs));
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(qBound(bar->minimum(), line, bar->maximum()));
    m_scrollAnimation->start();
}

// Whole lines up or down, pixels sideways, until the caret is kCaretInset inside the view (as
// far as the scroll range allows).
void SyntaxCodeEditor::revealCursor() {
    const QRect caret = m_area->cursorRect();
    const QRect view = m_area->viewport()->rect();
    QScrollBar *v = m_area->verticalScrollBar();
    const qreal pitch = linePitch();
    if (caret.top() < kCaretInset)
        v->setValue(v->value() - int(std::ceil((kCaretInset - caret.top()) / pitch)));
    else if (caret.bottom() + 1 > view.height() - kCaretInset)
        v->setValue(v->value() + int(std::ceil((caret.bottom() + 1 - (view.height() - kCaretInset)) / pitch)));
    QScrollBar *h = m_area->horizontalScrollBar();
    if (caret.left() < kCaretInset)
        h->setValue(h->value() - (kCaretInset - caret.left()));
    else if (caret.left() + 2 > view.width() - kCaretInset)
        h->setValue(h->value() + caret.left() + 2 - (view.width() - kCaretInset));
}

code_edit::KeyContext SyntaxCodeEditor::keyContext() const {
    return {m_features.suggestionCount && m_features.suggestionCount() > 0, m_features.findBarOpen && m_features.findBarOpen()};
}

bool SyntaxCodeEditor::wantsKey(int key, Qt::KeyboardModifiers modifiers) const {
    return code_edit::keyAction(key, modifiers, keyContext()) != code_edit::KeyAction::PassOn;
}

bool SyntaxCodeEditor::handleKey(int key, Qt::KeyboardModifiers modifiers) {
    using code_edit::KeyAction;
    switch (code_edit::keyAction(key, modifiers, keyContext())) {
    case KeyAction::PassOn: return false;
    case KeyAction::OpenFind: openFindBar(false); return true;
    case KeyAction::OpenReplace: openFindBar(true); return true;
    case KeyAction::DismissSuggestions:
        if (m_features.dismissSuggestions) m_features.dismissSuggestions();
        return true;
    case KeyAction::CloseFind:
        if (m_features.closeFindBar) m_features.closeFindBar();
        return true;
    case KeyAction::NextSuggestion:
        if (m_features.moveSuggestion) m_features.moveSuggestion(1);
        return true;
    case KeyAction::PreviousSuggestion:
        if (m_features.moveSuggestion) m_features.moveSuggestion(-1);
        return true;
    case KeyAction::ApplySuggestion:
        if (m_features.applySuggestion) m_features.applySuggestion();
        return true;
    case KeyAction::ShiftTab: applyRule(code_edit::shiftTab(editorText(), editorSelection())); return true;
    case KeyAction::Tab: applyRule(code_edit::tab(editorText(), editorSelection())); return true;
    case KeyAction::Enter:
        if (m_params.onEnter && m_params.onEnter()) return true;
        applyRule(code_edit::enter(editorText(), editorSelection()));
        return true;
    }
    return false;
}

void SyntaxCodeEditor::openFindBar(bool withReplace) {
    if (m_features.openFindBar) m_features.openFindBar(withReplace);
    Q_EMIT findBarRequested(withReplace);
}

void SyntaxCodeEditor::setFindBar(QWidget *bar) {
    if (m_findBar) m_column->removeWidget(m_findBar);
    m_findBar = bar;
    if (bar) m_column->insertWidget(0, bar);
    updateGeometries();
}

void SyntaxCodeEditor::setExtraSelections(int layer, const QList<QTextEdit::ExtraSelection> &selections) {
    if (layer <= 0) return; // 0 is the current-line band
    m_layers[layer] = selections;
    refreshSelections();
}

void SyntaxCodeEditor::jumpToLine(int line, int column, int matchLen) {
    const std::optional<TextSelection> sel = code_edit::jumpSelection(editorText(), line, column, matchLen);
    if (!sel) return;
    QTextCursor c(m_area->document());
    c.setPosition(sel->base);
    c.setPosition(sel->extent, QTextCursor::KeepAnchor);
    m_area->setTextCursor(c);
    if (m_params.focusOnJump) m_area->setFocus();
    // After the next frame: bring the line to a third of the view, in 180 ms, easing out.
    QTimer::singleShot(0, this, [this, line] {
        const int visible = int(m_area->viewport()->height() / linePitch());
        animateScrollTo((line - 1) - visible / 3, codeEditorTimings().jumpScrollMs);
    });
}

void SyntaxCodeEditor::undo() { m_area->undo(); }
void SyntaxCodeEditor::redo() { m_area->redo(); }

void SyntaxCodeEditor::updateLineCount() {
    const int count = m_area->document()->blockCount();
    if (count == m_lineCount) return;
    const int oldWidth = gutterWidth();
    m_lineCount = count;
    if (gutterWidth() != oldWidth) updateGeometries();
    m_gutter->update();
    Q_EMIT lineCountChanged(count);
}

void SyntaxCodeEditor::updateCurrentLine() {
    // The line of the selection's base (where it was started), not of its moving end.
    const int line = m_area->document()->findBlock(m_area->textCursor().anchor()).blockNumber();
    if (line < 0 || line == m_currentLine) return;
    m_currentLine = line;
    refreshSelections();
    m_gutter->update();
    Q_EMIT currentLineChanged(line);
}

void SyntaxCodeEditor::updateColouring() {
    // The limit counts the host's text, whose CRLF breaks are two units.
    const qsizetype hostLength = editorLength() + m_breaks.hostExtra();
    m_highlighter->setColouring(hostLength <= kColourLimit && !m_params.degraded);
}

void SyntaxCodeEditor::refreshSelections() {
    QList<QTextEdit::ExtraSelection> all;
    if (!m_params.degraded) {
        QTextEdit::ExtraSelection band;
        band.format.setBackground(bandColour(m_params.isDark));
        band.format.setProperty(QTextFormat::FullWidthSelection, true);
        band.cursor = QTextCursor(m_area->document()->findBlockByNumber(m_currentLine));
        all << band;
    }
    for (const auto &[layer, list] : m_layers) all += list;
    m_area->setExtraSelections(all);
}

void SyntaxCodeEditor::applyTheme() {
    m_theme = resolveEditorTheme(m_params.isDark, m_params.accentColor);
    m_area->cursorColour = m_theme.cursorColor;
    // The application's style sheet frames and pads every QPlainTextEdit; the editor has its own look.
    m_area->setStyleSheet(
        QStringLiteral("QPlainTextEdit#codeEditorText { background: %1; color: %2; border: none; border-radius: 0;"
                       " padding: 0; }")
            .arg(AppTheme::css(m_theme.background), AppTheme::css(m_theme.textColor)));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, m_theme.background);
    setPalette(pal);
    setAutoFillBackground(true);
    const QHash<QString, QColor> colours = m_theme.colors;
    m_highlighter->setStyler([colours](const QStringList &classes) { return editorClassFormat(colours, classes); });
    refreshSelections();
    m_gutter->update();
    m_area->viewport()->update();
}

void SyntaxCodeEditor::updateGeometries() {
    if (!m_area || !m_gutter) return;
    // A huge text's pieces are no lines: no numbers for them.
    m_gutter->setVisible(!m_params.degraded);
    const int width = m_params.degraded ? 0 : gutterWidth() + 1 + kStripWidth;
    m_area->setLeftMargin(width);
    const QRect cr = m_area->contentsRect();
    m_gutter->setGeometry(cr.left(), cr.top(), width, cr.height());
}
