#include "presentation/widgets/code_editor_control/code_text_controller.h"

#include <algorithm>
#include <utility>

void textedit::replaceInPlace(QString &text, qsizetype start, qsizetype length, QStringView with) {
    const qsizetype common = qMin(length, with.size());
    if (common > 0) std::copy(with.begin(), with.begin() + common, text.begin() + start);
    if (length > common) text.remove(start + common, length - common);
    if (with.size() > common) text.insert(start + common, with.mid(common));
}

CodeTextController::CodeTextController(QString text, QObject *parent) : QObject(parent), m_text(std::move(text)) {}

void CodeTextController::setText(const QString &text) { setValue(text, TextSelection{}, TextRange{}); }

void CodeTextController::setSelection(TextSelection selection) {
    if (selection == m_selection) return;
    m_selection = selection;
    Q_EMIT changed();
}

void CodeTextController::setValue(const QString &text, TextSelection selection, TextRange composing) {
    const bool sameText = text == m_text;
    if (sameText && selection == m_selection && composing == m_composing) return;
    if (!sameText) ++m_revision;
    m_text = text;
    m_selection = selection;
    m_composing = composing;
    Q_EMIT changed();
}

void CodeTextController::replaceSpan(int start, int length, QStringView with) {
    start = qBound(0, start, int(m_text.size()));
    length = qBound(0, length, int(m_text.size()) - start);
    if (length == 0 && with.isEmpty()) return;
    textedit::replaceInPlace(m_text, start, length, with);
    m_spanEdited = true;
    ++m_revision;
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
