#include "presentation/widgets/code_editor_control/code_text_controller.h"

#include <utility>

CodeTextController::CodeTextController(QString text, QObject *parent) : QObject(parent), m_text(std::move(text)) {}

void CodeTextController::setText(const QString &text) { setValue(text, TextSelection{}, TextRange{}); }

void CodeTextController::setSelection(TextSelection selection) {
    if (selection == m_selection) return;
    m_selection = selection;
    Q_EMIT changed();
}

void CodeTextController::setValue(const QString &text, TextSelection selection, TextRange composing) {
    if (text == m_text && selection == m_selection && composing == m_composing) return;
    m_text = text;
    m_selection = selection;
    m_composing = composing;
    Q_EMIT changed();
}

void CodeTextController::replaceSpan(int start, int length, QStringView with) {
    start = qBound(0, start, int(m_text.size()));
    length = qBound(0, length, int(m_text.size()) - start);
    if (length == 0 && with.isEmpty()) return;
    m_text.replace(start, length, with.data(), with.size());
    m_spanEdited = true;
}

void CodeTextController::finishEdit(TextSelection selection, TextRange composing) {
    if (!std::exchange(m_spanEdited, false) && selection == m_selection && composing == m_composing) return;
    m_selection = selection;
    m_composing = composing;
    Q_EMIT changed();
}

void CodeScrollController::setPosition(int position) {
    if (position == m_position) return;
    m_position = position;
    Q_EMIT positionChanged(position);
}
