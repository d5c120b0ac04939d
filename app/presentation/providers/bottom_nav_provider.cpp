#include "presentation/providers/bottom_nav_provider.h"

#include "core/utils/async.h"
#include "platform/preferences.h"

namespace {
const QString kItemsKey = QStringLiteral("bottom_nav_items_v2");
const QString kSearchId = QStringLiteral("search");
} // namespace

QFuture<void> BottomNavProvider::load() {
    auto &prefs = Preferences::instance();
    if (prefs.contains(kItemsKey)) {
        m_items.clear();
        for (const QString &id : prefs.getStringList(kItemsKey).value_or(QStringList()))
            if (!m_items.contains(id)) m_items << id;
    } else {
        m_items = defaultItems();
    }
    notifyListeners();
    return async::ready();
}

int BottomNavProvider::middleCount() const {
    int n = 0;
    for (const QString &id : m_items)
        if (id != kSearchId) ++n;
    return n;
}

QFuture<bool> BottomNavProvider::setEnabled(const QString &id, bool on) {
    if (on) {
        if (m_items.contains(id)) return async::ready(true);
        if (id != kSearchId && middleCount() >= kMaxMiddleItems) return async::ready(false);
        m_items << id;
    } else {
        m_items.removeAll(id);
    }
    notifyListeners();
    save();
    return async::ready(true);
}

void BottomNavProvider::save() { Preferences::instance().setStringList(kItemsKey, m_items); }
