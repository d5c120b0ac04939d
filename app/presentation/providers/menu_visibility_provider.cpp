#include "presentation/providers/menu_visibility_provider.h"

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kHiddenKey = QStringLiteral("menu_hidden_ids");
// Written by earlier versions; nothing reads it, but a reset clears it too.
const QString kSidebarOrderKey = QStringLiteral("menu_sidebar_order");
} // namespace

QFuture<void> MenuVisibilityProvider::load() {
    m_hidden.clear();
    for (const QString &id : Preferences::instance().getStringList(kHiddenKey).value_or(QStringList()))
        if (!m_hidden.contains(id)) m_hidden << id;
    notifyListeners();
    return async::ready();
}

QFuture<void> MenuVisibilityProvider::setVisibility(const QString &id, bool visible) {
    if (id.isEmpty()) return async::ready();
    if (visible)
        m_hidden.removeAll(id);
    else if (!m_hidden.contains(id))
        m_hidden << id;
    notifyListeners();
    save();
    return async::ready();
}

QFuture<void> MenuVisibilityProvider::toggleVisibility(const QString &id) { return setVisibility(id, m_hidden.contains(id)); }

QFuture<void> MenuVisibilityProvider::resetToDefault() {
    m_hidden.clear();
    notifyListeners();
    Preferences::instance().remove(kHiddenKey);
    Preferences::instance().remove(kSidebarOrderKey);
    return async::ready();
}

void MenuVisibilityProvider::save() { Preferences::instance().setStringList(kHiddenKey, m_hidden); }
