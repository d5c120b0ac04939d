#pragma once
// Which navigation entries the user has hidden, kept under "menu_hidden_ids" in the order
// they were hidden.
#include <QFuture>
#include <QStringList>

#include "core/utils/store.h"

class MenuVisibilityProvider : public Store {
    Q_OBJECT
public:
    QFuture<void> load();

    // An entry without an id is always visible.
    bool isVisible(const QString &id) const { return id.isEmpty() || !m_hidden.contains(id); }
    int hiddenCount() const { return int(m_hidden.size()); }
    const QStringList &hiddenIds() const { return m_hidden; }

    QFuture<void> setVisibility(const QString &id, bool visible);
    QFuture<void> toggleVisibility(const QString &id);
    // Shows everything again and drops the stored entries.
    QFuture<void> resetToDefault();

private:
    void save();
    QStringList m_hidden;
};
