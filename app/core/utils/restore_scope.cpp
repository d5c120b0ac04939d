#include "core/utils/restore_scope.h"

RestoreScope &RestoreScope::instance() {
    static RestoreScope scope;
    return scope;
}

void RestoreScope::begin() {
    if (m_depth++ == 0) Q_EMIT began();
}

void RestoreScope::end() {
    if (m_depth == 0) return;
    if (--m_depth == 0) Q_EMIT ended();
}
