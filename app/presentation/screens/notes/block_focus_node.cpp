#include "presentation/screens/notes/block_focus_node.h"

#include <atomic>

namespace {
std::atomic<int> liveNoteFocusNodes{0};
} // namespace

BlockFocusNode::BlockFocusNode(QObject *parent) : QObject(parent) { ++liveNoteFocusNodes; }
BlockFocusNode::~BlockFocusNode() { --liveNoteFocusNodes; }
int BlockFocusNode::instances() { return liveNoteFocusNodes; }

void BlockFocusNode::requestFocus() {
    if (m_field) {
        m_field->setFocus(Qt::OtherFocusReason);
        setFocused(true);
    } else {
        m_pending = true;
        Q_EMIT fieldWanted();
    }
}

void BlockFocusNode::bind(QWidget *field) {
    m_field = field;
    if (m_pending || m_hasFocus) {
        m_pending = false;
        field->setFocus(Qt::OtherFocusReason);
    }
}

void BlockFocusNode::unbind(QWidget *field) {
    if (m_field == field) m_field = nullptr;
}

void BlockFocusNode::setFocused(bool on) {
    if (on == m_hasFocus) return;
    m_hasFocus = on;
    if (!on) Q_EMIT lostFocus();
    Q_EMIT focusChanged(on);
}
