#include "presentation/screens/ai_assistant/chat_input.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextDocument>

ChatInput::ChatInput(QWidget *parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("chatInput"));
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(2);
    connect(this, &QPlainTextEdit::textChanged, this, &ChatInput::fit);
    fit();
}

int ChatInput::wantedHeight() const {
    // The plain-text layout measures its document in lines, wrapped lines included, so a long
    // line grows the field like a line break does.
    const int lines = qBound(1, int(document()->documentLayout()->documentSize().height()), kMaxLines);
    const QMargins m = contentsMargins();
    return lines * fontMetrics().lineSpacing() + 2 * int(document()->documentMargin()) + m.top() + m.bottom() + 8;
}

QSize ChatInput::sizeHint() const { return {QPlainTextEdit::sizeHint().width(), wantedHeight()}; }
QSize ChatInput::minimumSizeHint() const { return {60, wantedHeight()}; }

void ChatInput::fit() {
    const int h = wantedHeight();
    if (h != height()) setFixedHeight(h);
}

void ChatInput::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    fit(); // a new width wraps the text anew
}

void ChatInput::keyPressEvent(QKeyEvent *event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // On macOS Qt reports Cmd as Control and the Control key as Meta: both send.
    if (enter && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))) {
        Q_EMIT sendRequested();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
