#include "presentation/screens/streaming_hub/hub_parts.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <cmath>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace StreamingHub {

namespace {
// The console's text view, whose viewport margins the console sets.
class HubConsoleView : public QPlainTextEdit {
public:
    using QPlainTextEdit::setViewportMargins;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QPlainTextEdit::resizeEvent(event);
        if (onResize) onResize();
    }
};
} // namespace

QColor lineColor(const QString &line) {
    if (line.startsWith(u'✖') || line.startsWith(QLatin1String("ERR"))) return QColor::fromRgba(kConsoleRed);
    if (line.startsWith(u'←')) return QColor::fromRgba(kConsoleGreen);
    return AppTheme::withOpacity(Qt::white, 0.70);
}

// ---- the log ----

void LogMixin::add(const QString &line) {
    if (!m_attached) return;
    m_logs.append(line);
    if (m_logs.size() > kLogLimit) m_logs.removeFirst();
    ++m_added;
    if (m_listener) m_listener();
}

int LogMixin::takeAdded() {
    const int n = m_added;
    m_added = 0;
    return n;
}

// ---- the console ----

Console::Console(LogMixin &log, QWidget *parent) : QFrame(parent), m_log(log) {
    setObjectName(QStringLiteral("hubConsole"));
    setStyleSheet(QStringLiteral("#hubConsole { background: %1; border-radius: 8px; }").arg(AppTheme::css(QColor::fromRgba(kConsoleBackground))));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(8, 6, 8, 6);
    m_placeholder = Kit::label(QStringLiteral("— console —"), AppTheme::withOpacity(Qt::white, 0.24), AppTheme::monospaceFont(9.5));
    m_placeholder->setAlignment(Qt::AlignCenter);
    auto *view = new HubConsoleView;
    view->onResize = [this] { anchorBottom(); };
    m_view = view;
    m_view->setObjectName(QStringLiteral("hubConsoleView"));
    m_view->setReadOnly(true);
    m_view->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_view->setMaximumBlockCount(kLogLimit);
    m_view->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFont(AppTheme::monospaceFont(9));
    m_view->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; selection-background-color: %2; }")
                              .arg(AppTheme::css(AppTheme::withOpacity(Qt::white, 0.70)),
                                   AppTheme::css(AppTheme::withOpacity(QColor::fromRgba(kAccent), 0.55))));
    m_stack->addWidget(m_placeholder);
    m_stack->addWidget(m_view);
    m_log.setListener([this] { queue(); });
    if (!m_log.logs().isEmpty()) queue();
}

bool Console::showsPlaceholder() const { return m_stack->currentWidget() == m_placeholder; }

QStringList Console::shownLines() const {
    if (showsPlaceholder()) return {};
    QStringList out;
    for (QTextBlock b = m_view->document()->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

QColor Console::shownColor(int line) const {
    const QTextBlock b = m_view->document()->findBlockByNumber(line);
    if (!b.isValid() || b.begin() == b.end()) return {};
    return b.begin().fragment().charFormat().foreground().color();
}

void Console::queue() {
    if (m_queued) return;
    m_queued = true;
    QTimer::singleShot(0, this, [this] { flush(); });
}

void Console::flush() {
    m_queued = false;
    ++m_redraws;
    const QStringList &lines = m_log.logs();
    const int added = m_log.takeAdded();
    QScrollBar *bar = m_view->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const int oldValue = bar->value();
    QTextDocument *doc = m_view->document();
    const bool rebuild = added >= int(lines.size()) || doc->isEmpty();
    if (rebuild) doc->clear();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    const qsizetype from = rebuild ? 0 : lines.size() - added;
    for (qsizetype i = from; i < lines.size(); ++i) {
        if (!doc->isEmpty()) cursor.insertBlock();
        QTextCharFormat format;
        format.setForeground(lineColor(lines[i]));
        cursor.insertText(lines[i], format);
    }
    cursor.endEditBlock();
    m_stack->setCurrentWidget(lines.isEmpty() ? static_cast<QWidget *>(m_placeholder) : m_view);
    anchorBottom();
    bar->setValue(atBottom ? bar->maximum() : oldValue);
}

void Console::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    anchorBottom();
}

// Few lines sit at the bottom edge: the free height goes above them.
void Console::anchorBottom() {
    const int height = m_view->contentsRect().height();
    QTextDocument *doc = m_view->document();
    qreal content = 2 * doc->documentMargin();
    // Only the height up to the box matters: once the lines fill it there is nothing to move.
    for (QTextBlock b = doc->begin(); b.isValid() && content < height; b = b.next())
        content += doc->documentLayout()->blockBoundingRect(b).height();
    const int free = std::max(0, height - int(std::ceil(content)) - 2);
    static_cast<HubConsoleView *>(m_view)->setViewportMargins(0, free, 0, 0);
    QScrollBar *bar = m_view->verticalScrollBar();
    if (free > 0) bar->setValue(bar->maximum());
}

// ---- form pieces ----

FieldBox::FieldBox(const QString &label, bool mono, bool obscure, QWidget *parent)
    : QFrame(parent), m_mono(mono), m_obscure(obscure) {
    setObjectName(QStringLiteral("hubField"));
    const auto &c = AppTheme::colors();
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 4, 10, 4);
    v->setSpacing(0);
    m_label = Kit::label(label, c.inputLabel, 11);
    m_edit = new QLineEdit;
    m_edit->setFrame(false);
    m_edit->setFont(mono ? AppTheme::monospaceFont(9.5) : AppTheme::font(AppTheme::TextRole::bodyMedium));
    if (obscure) {
        m_edit->setEchoMode(QLineEdit::Password);
        // No predictive text or auto-correction (the smart dashes and quotes) on a secret.
        m_edit->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                                    Qt::ImhHiddenText);
    }
    v->addWidget(m_label);
    v->addWidget(m_edit);
    setFocusProxy(m_edit);
    restyle();
}

void FieldBox::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (AppTheme::asksRestyle(event, m_shownDark)) restyle();
}

void FieldBox::restyle() {
    m_shownDark = AppTheme::isDark();
    const auto &c = AppTheme::colors();
    setStyleSheet(QStringLiteral("#hubField { background: %1; border-radius: 6px; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::css(c.inputFill), AppTheme::css(c.outlineVariant)));
    Kit::setTextColor(m_label, c.inputLabel);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 2px 0; color: %1; "
                                         "lineedit-password-character: 8226; }")
                              .arg(AppTheme::css(c.onSurface)));
}

QString FieldBox::label() const { return m_label->text(); }
void FieldBox::setLabel(const QString &label) { m_label->setText(label); }

FieldBox *field(const QString &label, const QString &text, FieldOptions options, QWidget *parent) {
    auto *box = new FieldBox(label, options.mono, options.obscure, parent);
    box->edit()->setText(text);
    return box;
}

QPushButton *btn(const QString &label, const QString &icon, std::function<void()> action, ButtonOptions options, QWidget *parent) {
    QPushButton *b = options.filled ? Kit::filledButton(options.color, icon, label, parent)
                                    : Kit::outlinedButton(options.color, icon, label, parent);
    b->setEnabled(bool(action));
    if (action) QObject::connect(b, &QPushButton::clicked, b, [action = std::move(action)] { action(); });
    return b;
}

QLabel *sectionLabel(const QString &text, QWidget *parent) {
    return Kit::caption(text, AppTheme::colors().secondaryText, 11, QFont::Bold, 0.6, parent);
}

QHBoxLayout *fieldRow(QBoxLayout *into, std::initializer_list<std::pair<QWidget *, int>> cells) {
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    for (const auto &[widget, stretch] : cells) row->addWidget(widget, stretch);
    into->addLayout(row);
    return row;
}

QVBoxLayout *sectionColumn(QWidget *&section) {
    section = new QWidget;
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

QWidget *pubSubSection(const QString &nameLabel, const QString &defaultName, std::function<void()> subscribe,
                       std::function<void()> publish, PubSubFields &fields) {
    QWidget *section = nullptr;
    QVBoxLayout *s = sectionColumn(section);
    s->addWidget(sectionLabel(QStringLiteral("SUBSCRIBE")));
    fields.subscribeName = field(nameLabel, defaultName);
    fieldRow(s, {{fields.subscribeName, 1},
                 {btn(QStringLiteral("Subscribe"), QStringLiteral("add_alert"), std::move(subscribe),
                      ButtonOptions{QColor::fromRgba(kAccent), false}),
                  0}});
    s->addWidget(sectionLabel(QStringLiteral("PUBLISH")));
    fields.publishName = field(nameLabel, defaultName);
    fields.message = field(QStringLiteral("Message"), QStringLiteral("hello from Wrenfold"), FieldOptions{false, false});
    fieldRow(s, {{fields.publishName, 1}, {fields.message, 2}});
    QHBoxLayout *buttons = fieldRow(s, {{btn(QStringLiteral("Publish"), QStringLiteral("send"), std::move(publish)), 0}});
    buttons->addStretch(1);
    return section;
}

QLabel *statusDot(bool connected, QWidget *parent) {
    auto *dot = new QLabel(parent);
    dot->setObjectName(QStringLiteral("hubStatusDot"));
    dot->setFixedSize(10, 10);
    setStatusDot(dot, connected);
    return dot;
}

void setStatusDot(QLabel *dot, bool connected) {
    dot->setProperty("connected", connected);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;")
                           .arg(AppTheme::css(QColor::fromRgba(connected ? kDotConnected : kDotIdle))));
}

} // namespace StreamingHub
