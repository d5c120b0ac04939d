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

void CodeTextController::flush() const {
    if (m_pendStart < 0) return;
    textedit::replaceInPlace(m_text, m_pendStart, m_pendRemoved, m_pending);
    m_pendStart = -1;
    m_pendRemoved = 0;
    m_pending.clear();
}

QString CodeTextController::mid(qsizetype start, qsizetype length) const {
    if (m_pendStart >= 0) {
        const qsizetype pendEnd = m_pendStart + m_pending.size();
        if (start >= m_pendStart && start + length <= pendEnd) return m_pending.mid(start - m_pendStart, length);
        if (start + length <= m_pendStart) return m_text.mid(start, length);
        if (start >= pendEnd) return m_text.mid(start - m_pending.size() + m_pendRemoved, length);
        flush();
    }
    return m_text.mid(start, length);
}

void CodeTextController::replaceSpan(int start, int length, QStringView with) {
    const int size = int(this->length());
    start = qBound(0, start, size);
    length = qBound(0, length, size - start);
    if (length == 0 && with.isEmpty()) return;
    // Past a few thousand units the pending piece costs more to edit than the move it saves.
    constexpr qsizetype kPendingLimit = 4096;
    const bool inPending = m_pendStart >= 0 && start >= m_pendStart && start + length <= m_pendStart + m_pending.size();
    if (inPending && m_pending.size() + with.size() <= kPendingLimit) {
        textedit::replaceInPlace(m_pending, start - m_pendStart, length, with);
    } else {
        flush();
        if (with.size() <= kPendingLimit) {
            m_pendStart = start;
            m_pendRemoved = length;
            m_pending = with.toString();
        } else {
            textedit::replaceInPlace(m_text, start, length, with);
        }
    }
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
