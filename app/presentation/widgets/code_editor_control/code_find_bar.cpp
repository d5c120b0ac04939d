#include "presentation/widgets/code_editor_control/code_find_bar.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/code_editor_control/code_editor_surface.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/label.h"

namespace {

struct BarPalette {
    QColor band, box, border, text, muted;
};

BarPalette barPalette(bool dark) {
    if (dark) return {QColor(0xFF161B22), QColor(0xFF0D1117), QColor(0xFF30363D), QColor(0xFFE6EDF3), QColor(0xFF8B949E)};
    return {QColor(0xFFF6F8FA), QColor(0xFFFFFFFF), QColor(0xFFD0D7DE), QColor(0xFF1F2328), QColor(0xFF6B7280)};
}

// The fields draw their own cursor (1.2 px in the accent), so the style's is switched off.
class NoCursorStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override {
        if (metric == PM_TextCursorWidth) return 0;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

class FindField : public QLineEdit {
public:
    explicit FindField(QWidget *parent) : QLineEdit(parent) {
        m_blink.setInterval(qMax(250, QApplication::cursorFlashTime() / 2));
        connect(&m_blink, &QTimer::timeout, this, [this] {
            m_on = !m_on;
            update();
        });
        connect(this, &QLineEdit::cursorPositionChanged, this, [this] {
            m_on = true;
            update();
        });
    }
    QColor cursorColour;

protected:
    void focusInEvent(QFocusEvent *e) override {
        QLineEdit::focusInEvent(e);
        m_on = true;
        m_blink.start();
    }
    void focusOutEvent(QFocusEvent *e) override {
        QLineEdit::focusOutEvent(e);
        m_blink.stop();
        update();
    }
    void paintEvent(QPaintEvent *e) override {
        QLineEdit::paintEvent(e);
        if (!hasFocus() || !m_on || hasSelectedText()) return;
        QPainter p(this);
        const QRect r = cursorRect();
        p.fillRect(QRectF(r.center().x(), r.top() + 2, 1.2, r.height() - 4), cursorColour);
    }

private:
    QTimer m_blink;
    bool m_on = true;
};

int lineOf(const QString &text, int offset) { return int(QStringView(text).left(offset).count(QLatin1Char('\n'))); }

} // namespace

CodeFindBar::CodeFindBar(CodeEditorSurface &editor, QWidget *parent) : QWidget(parent), m_editor(editor) {
    setObjectName(QStringLiteral("codeFindBar"));
    setAttribute(Qt::WA_StyledBackground);
    m_refind.setSingleShot(true);
    m_refind.setInterval(150);
    connect(&m_refind, &QTimer::timeout, this, [this] { compute(false); });

    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(8, 6, 8, 6);
    m_grid->setHorizontalSpacing(4);
    m_grid->setVerticalSpacing(6);

    const auto makeBox = [&](QLineEdit *&field, const QString &hint, const QString &name) {
        auto *box = new QWidget(this);
        box->setObjectName(name);
        box->setAttribute(Qt::WA_StyledBackground);
        box->setFixedHeight(28);
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(8, 0, 3, 0);
        row->setSpacing(2);
        auto *f = new FindField(box);
        // The field's own child, so it outlives the focus-out a focused field gets while it is
        // destroyed (a style owned by the bar went first and that event crashed).
        auto *cursorStyle = new NoCursorStyle();
        cursorStyle->setParent(f);
        f->setStyle(cursorStyle);
        f->setFrame(false);
        f->setPlaceholderText(hint);
        f->setFont(codeEditorFont(12));
        f->installEventFilter(this);
        row->addWidget(f, 1);
        field = f;
        return box;
    };

    m_toggle = makeButton(QStringLiteral("chevron_right"), QStringLiteral("Toggle Replace"), false);
    m_findBox = makeBox(m_findField, QStringLiteral("Find"), QStringLiteral("codeFindBox"));
    auto *findRow = static_cast<QHBoxLayout *>(m_findBox->layout());
    m_matchCase = makeButton(QStringLiteral("text_fields"), QStringLiteral("Match Case (Aa)"), true);
    m_wholeWord = makeButton(QStringLiteral("abc"), QStringLiteral("Whole Word"), true);
    m_regex = makeButton(QStringLiteral("data_object"), QStringLiteral("Regex"), true);
    for (QToolButton *b : {m_matchCase, m_wholeWord, m_regex}) {
        b->setParent(m_findBox);
        b->setFixedSize(22, 22);
        findRow->addWidget(b);
    }
    m_counter = Kit::label(QString(), QColor(), 11, QFont::Normal, this);
    m_counter->setFixedWidth(78);
    m_counter->setAlignment(Qt::AlignCenter);
    m_counter->setObjectName(QStringLiteral("codeFindCounter"));
    m_prev = makeButton(QStringLiteral("keyboard_arrow_up"), QStringLiteral("Previous Match (⇧↩)"), false);
    m_next = makeButton(QStringLiteral("keyboard_arrow_down"), QStringLiteral("Next Match (↩)"), false);
    m_close = makeButton(QStringLiteral("close"), QStringLiteral("Close (Esc)"), false);
    m_replaceBox = makeBox(m_replaceField, QStringLiteral("Replace"), QStringLiteral("codeReplaceBox"));
    m_replaceOne = makeButton(QStringLiteral("find_replace"), QStringLiteral("Replace (current)"), false);
    m_replaceEvery = makeButton(QStringLiteral("done_all"), QStringLiteral("Replace All"), false);

    m_grid->addWidget(m_toggle, 0, 0);
    m_grid->addWidget(m_findBox, 0, 1);
    m_grid->addWidget(m_counter, 0, 2);
    m_grid->addWidget(m_prev, 0, 3);
    m_grid->addWidget(m_next, 0, 4);
    m_grid->addWidget(m_close, 0, 5);
    m_grid->addWidget(m_replaceBox, 1, 1);
    m_grid->addWidget(m_replaceOne, 1, 3);
    m_grid->addWidget(m_replaceEvery, 1, 4);
    m_grid->setColumnStretch(1, 1);

    connect(m_toggle, &QToolButton::clicked, this, [this] { setReplaceOpen(!m_replaceOpen); });
    connect(m_matchCase, &QToolButton::toggled, this, [this](bool on) {
        m_options.matchCase = on;
        recomputeMatches();
    });
    connect(m_wholeWord, &QToolButton::toggled, this, [this](bool on) {
        m_options.wholeWord = on;
        recomputeMatches();
    });
    connect(m_regex, &QToolButton::toggled, this, [this](bool on) {
        m_options.useRegex = on;
        recomputeMatches();
    });
    connect(m_findField, &QLineEdit::textChanged, this, [this] { recomputeMatches(); });
    connect(m_prev, &QToolButton::clicked, this, &CodeFindBar::findPrev);
    connect(m_next, &QToolButton::clicked, this, &CodeFindBar::findNext);
    connect(m_close, &QToolButton::clicked, this, &CodeFindBar::closeFindBar);
    connect(m_replaceOne, &QToolButton::clicked, this, &CodeFindBar::replaceCurrent);
    connect(m_replaceEvery, &QToolButton::clicked, this, &CodeFindBar::replaceAll);

    hide();
    refreshLook();
    updateControls();
}

QToolButton *CodeFindBar::makeButton(const QString &icon, const QString &tooltip, bool checkable) {
    auto *b = new QToolButton(this);
    b->setToolTip(tooltip);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(26, 26);
    b->setIconSize(QSize(16, 16));
    b->setCursor(Qt::PointingHandCursor);
    m_icons.append({b, icon});
    return b;
}

void CodeFindBar::paintButton(QToolButton *button, const QString &icon) {
    const BarPalette pal = barPalette(m_editor.isDark());
    const qreal dpr = devicePixelRatioF();
    QIcon i;
    const QColor normal = button->isCheckable() ? pal.muted : pal.text;
    i.addPixmap(MaterialIcons::pixmap(icon, normal, 16, dpr), QIcon::Normal, QIcon::Off);
    i.addPixmap(MaterialIcons::pixmap(icon, m_editor.accentColor(), 16, dpr), QIcon::Normal, QIcon::On);
    i.addPixmap(MaterialIcons::pixmap(icon, AppTheme::withAlpha(pal.muted, 0.4), 16, dpr), QIcon::Disabled, QIcon::Off);
    button->setIcon(i);
}

QToolButton *CodeFindBar::button(const QString &tooltip) const {
    for (const auto &[b, icon] : m_icons)
        if (b->toolTip() == tooltip) return b;
    return nullptr;
}

void CodeFindBar::refreshLook() {
    const BarPalette pal = barPalette(m_editor.isDark());
    const QColor accent = m_editor.accentColor();
    setStyleSheet(QStringLiteral("#codeFindBar { background: %1; border-bottom: 1px solid %2; }"
                                 "#codeFindBox, #codeReplaceBox { background: %3; border: 1px solid %2; border-radius: 4px; }"
                                 "#codeFindBar QLineEdit { background: transparent; border: none; color: %4; padding: 0;"
                                 " selection-background-color: %5; }"
                                 "#codeFindBar QToolButton { border: none; border-radius: 4px; background: transparent; }"
                                 "#codeFindBar QToolButton:hover { background: %6; }"
                                 "#codeFindBar QToolButton:checked { background: %7; }")
                      .arg(AppTheme::css(pal.band), AppTheme::css(pal.border), AppTheme::css(pal.box), AppTheme::css(pal.text),
                           AppTheme::css(AppTheme::withAlpha(accent, 0.35)), AppTheme::css(AppTheme::withAlpha(pal.text, 0.08)),
                           AppTheme::css(AppTheme::withAlpha(accent, 0.25))));
    for (QLineEdit *f : {m_findField, m_replaceField}) {
        QPalette p = f->palette();
        p.setColor(QPalette::PlaceholderText, pal.muted);
        p.setColor(QPalette::Text, pal.text);
        f->setPalette(p);
        static_cast<FindField *>(f)->cursorColour = accent;
    }
    m_counter->setFont(Kit::bodyFont(11));
    Kit::setTextColor(m_counter, pal.muted);
    for (const auto &[b, icon] : m_icons) paintButton(b, icon);
    m_toggle->setIcon(QIcon());
    paintButton(m_toggle, m_replaceOpen ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
}

void CodeFindBar::setReplaceOpen(bool open) {
    m_replaceOpen = open;
    paintButton(m_toggle, open ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
    updateControls();
}

void CodeFindBar::setOptions(FindOptions options) {
    const QSignalBlocker a(m_matchCase), b(m_wholeWord), c(m_regex);
    m_options = options;
    m_matchCase->setChecked(options.matchCase);
    m_wholeWord->setChecked(options.wholeWord);
    m_regex->setChecked(options.useRegex);
    recomputeMatches();
}

void CodeFindBar::openFindBar(bool withReplace) {
    m_findOpen = true;
    m_replaceOpen = withReplace;
    paintButton(m_toggle, withReplace ? QStringLiteral("expand_more") : QStringLiteral("chevron_right"));
    const TextSelection sel = m_editor.editorSelection();
    const QString &text = m_editor.editorText();
    if (sel.isValid() && !sel.isCollapsed() && sel.end() <= text.size()) {
        const QString selected = text.mid(sel.start(), sel.end() - sel.start());
        if (!selected.contains(QLatin1Char('\n'))) {
            const QSignalBlocker block(m_findField);
            m_findField->setText(selected);
        }
    }
    show();
    recomputeMatches();
    // After the next frame, typing replaces the query.
    QTimer::singleShot(0, this, [this] {
        if (!m_findOpen) return;
        m_findField->setFocus(Qt::ShortcutFocusReason);
        m_findField->selectAll();
    });
}

void CodeFindBar::closeFindBar() {
    const bool hadFocus = isAncestorOf(QApplication::focusWidget());
    m_findOpen = false;
    m_replaceOpen = false;
    m_refind.stop();
    m_matches.clear();
    m_matchIndex = -1;
    hide();
    updateControls();
    if (hadFocus) m_editor.textArea()->setFocus();
}

void CodeFindBar::compute(bool select) {
    const QString query = m_findField->text();
    if (query.isEmpty()) {
        m_matches.clear();
        m_matchIndex = -1;
        updateControls();
        return;
    }
    const QString &text = m_editor.editorText();
    m_matches = code_find::findMatches(text, query, m_options).matches;
    const TextSelection sel = m_editor.editorSelection();
    m_matchIndex = code_find::currentIndex(m_matches, sel.base, int(text.size()));
    updateControls();
    if (select) selectCurrentMatch();
}

void CodeFindBar::recomputeMatches() { compute(true); }

void CodeFindBar::editorTextChanged() {
    if (!m_findOpen || m_ownEdit) return;
    // Past a megabyte a search costs more than a key may: it waits until the typing pauses.
    constexpr qsizetype kSearchAtOnce = 1 << 20;
    if (m_editor.editorText().size() > kSearchAtOnce) {
        m_refind.start();
        return;
    }
    compute(false);
}

void CodeFindBar::flushRefind() {
    if (!m_refind.isActive()) return;
    m_refind.stop();
    compute(false);
}

void CodeFindBar::selectCurrentMatch() {
    if (m_matchIndex < 0 || m_matchIndex >= m_matches.size()) return;
    const MatchRange m = m_matches[m_matchIndex];
    const QString &text = m_editor.editorText();
    if (m.end > text.size()) return;
    m_editor.setEditorSelection({m.start, m.end});
    // Scroll only when the match's line is near or past an edge: to a third of the view.
    QPlainTextEdit *area = m_editor.textArea();
    const qreal pitch = m_editor.linePitch();
    QScrollBar *bar = area->verticalScrollBar();
    const qreal top = lineOf(text, m.start) * pitch;
    const qreal offset = bar->value() * pitch;
    const qreal viewport = area->viewport()->height();
    if (top < offset + 20 || top > offset + viewport - 60) {
        const qreal target = qBound<qreal>(0, top - viewport / 3, bar->maximum() * pitch);
        m_editor.animateScrollTo(qRound(target / pitch), codeEditorTimings().findScrollMs);
    }
}

void CodeFindBar::findNext() {
    flushRefind();
    if (m_matches.isEmpty()) return;
    m_matchIndex = (m_matchIndex + 1) % int(m_matches.size());
    updateControls();
    selectCurrentMatch();
}

void CodeFindBar::findPrev() {
    flushRefind();
    if (m_matches.isEmpty()) return;
    m_matchIndex = (m_matchIndex - 1 + int(m_matches.size())) % int(m_matches.size());
    updateControls();
    selectCurrentMatch();
}

void CodeFindBar::replaceCurrent() {
    flushRefind();
    if (m_matchIndex < 0 || m_matchIndex >= m_matches.size()) return;
    const MatchRange m = m_matches[m_matchIndex];
    const QString &text = m_editor.editorText();
    if (m.end > text.size()) return;
    const QString with = m_replaceField->text();
    const QString next = text.left(m.start) + with + text.mid(m.end);
    m_ownEdit = true;
    m_editor.applyEdit(next, TextSelection::collapsed(m.start + int(with.size())));
    m_ownEdit = false;
    recomputeMatches();
}

void CodeFindBar::replaceAll() {
    flushRefind();
    if (m_matches.isEmpty()) return;
    const QString &text = m_editor.editorText();
    const int count = int(m_matches.size());
    const QString next = code_find::replaceAll(text, m_matches, m_replaceField->text());
    m_ownEdit = true;
    m_editor.applyEdit(next, TextSelection::collapsed(0));
    m_ownEdit = false;
    m_matches.clear();
    m_matchIndex = -1;
    updateControls();
    if (QWidget *message = FloatingMessage::show(m_editor.editorBox(), QStringLiteral("%1 match diganti").arg(count),
                                                 codeEditorTimings().replaceMessageMs)) {
        if (auto *label = message->findChild<QLabel *>(QStringLiteral("floatingMessageText"))) label->setFont(Kit::bodyFont(12));
    }
}

QString CodeFindBar::counterText() const {
    if (m_findField->text().isEmpty()) return {};
    if (m_matches.isEmpty() || m_matchIndex < 0) return QStringLiteral("No results");
    return QStringLiteral("%1 of %2").arg(m_matchIndex + 1).arg(m_matches.size());
}

void CodeFindBar::updateControls() {
    m_counter->setText(counterText());
    const bool any = !m_matches.isEmpty();
    for (QToolButton *b : {m_prev, m_next, m_replaceOne, m_replaceEvery}) b->setEnabled(any);
    m_replaceBox->setVisible(m_replaceOpen);
    m_replaceOne->setVisible(m_replaceOpen);
    m_replaceEvery->setVisible(m_replaceOpen);
}

bool CodeFindBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_findField && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (k->modifiers() & Qt::ShiftModifier)
                findPrev();
            else
                findNext();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
