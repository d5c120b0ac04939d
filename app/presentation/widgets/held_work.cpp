#include "presentation/widgets/held_work.h"

#include <QApplication>
#include <QPointer>

#include "core/utils/async.h"

HeldWork::HeldWork(QWidget *dialog, Hooks hooks) : QWidget(dialog), m_hooks(std::move(hooks)) {
    setObjectName(QStringLiteral("heldWork"));
    setFixedSize(0, 0);
    hide();
}

bool HeldWork::hasUnsavedChanges() const {
    // A dialog closed by the user waits for its deletion: what it held was let go.
    if (parentWidget() && parentWidget()->isHidden()) return false;
    return !m_settled && m_hooks.changed && m_hooks.changed();
}

QFuture<bool> HeldWork::save() {
    if (m_saving || !m_hooks.write) return async::ready(false);
    m_saving = true;
    emit savingChanged(true);
    const QFuture<bool> answer = m_hooks.write();
    const QPointer<HeldWork> self(this);
    // The application carries the answer: the dialog may be gone by the time the write ends.
    return async::ended(answer).then(qApp, [self, answer] {
        bool ok = false;
        try {
            ok = !answer.isCanceled() && answer.resultCount() > 0 && answer.result();
        } catch (...) {
            ok = false;
        }
        if (!self) return ok;
        self->m_saving = false;
        emit self->savingChanged(false);
        if (ok) {
            self->m_settled = true;
            if (self->m_hooks.written) self->m_hooks.written();
        }
        return ok;
    });
}
