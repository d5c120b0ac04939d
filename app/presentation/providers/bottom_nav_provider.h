#pragma once
// The tools on the bottom bar of the narrow layout, kept under "bottom_nav_items_v2" in the
// order they were added. "search" is extra; at most four other tools fit.
#include <QFuture>
#include <QStringList>

#include "core/utils/store.h"

class BottomNavProvider : public Store {
    Q_OBJECT
public:
    static constexpr int kMaxMiddleItems = 4;
    static QStringList defaultItems() { return {QStringLiteral("db"), QStringLiteral("ssh"), QStringLiteral("rest")}; }

    BottomNavProvider() : m_items(defaultItems()) {}

    // A stored list, even an empty one, replaces the default.
    QFuture<void> load();

    bool isEnabled(const QString &id) const { return m_items.contains(id); }
    int middleCount() const;
    const QStringList &items() const { return m_items; }

    // False when the bar already holds the most tools it can; nothing changes then.
    QFuture<bool> setEnabled(const QString &id, bool on);

private:
    void save();
    QStringList m_items;
};
