#pragma once
// Helpers of the database explorer's screen tests: waiting, dialogs, menus and messages.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QRandomGenerator>
#include <QWidgetAction>
#include <functional>
#include <memory>

#include "core/utils/async.h"
#include "core/utils/store_registry.h"
#include "domain/services/db/session_pool.h"
#include "presentation/providers/active_session_provider.h"
#include "presentation/providers/bookmark_provider.h"
#include "presentation/providers/connection_provider.h"
#include "presentation/providers/query_history_provider.h"
#include "presentation/providers/snippet_provider.h"
#include "presentation/screens/explorer/database_explorer_screen.h"
#include "presentation/widgets/floating_message.h"

namespace explorertest {

inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

template <typename T> bool finish(const QFuture<T> &f, int timeoutMs = 15000) { return async::waitFor(f, timeoutMs); }

inline QString uniqueName(const char *prefix) {
    return QStringLiteral("%1_%2")
        .arg(QString::fromLatin1(prefix))
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

// A registry holding the live-session store, as the running application has it.
struct Registry {
    Registry() {
        registry.registerLazy<ActiveSessionProvider>(QStringLiteral("ActiveSessionProvider"),
                                                     [] { return new ActiveSessionProvider(); });
        // The query tabs' editors read the bookmarks and write the history.
        registry.registerLazy<BookmarkProvider>(QStringLiteral("BookmarkProvider"), [] { return new BookmarkProvider(); });
        registry.registerLazy<QueryHistoryProvider>(QStringLiteral("QueryHistoryProvider"),
                                                    [] { return new QueryHistoryProvider(); });
        // Their connection bar lists the saved profiles; their snippet panel the snippets.
        registry.registerLazy<ConnectionProvider>(QStringLiteral("ConnectionProvider"), [] { return new ConnectionProvider(); });
        registry.registerLazy<SnippetProvider>(QStringLiteral("SnippetProvider"), [] { return new SnippetProvider(); });
    }
    ActiveSessionProvider &sessions() { return registry.get<ActiveSessionProvider>(); }
    StoreRegistry registry;
};

// The visible widget of a type with that object name under `root`, or null.
template <typename W = QWidget> W *visible(QWidget *root, const QString &name) {
    for (W *w : root->findChildren<W *>(name))
        if (w->isVisible()) return w;
    return nullptr;
}

// A button of an open dialog or panel, by object name.
inline QAbstractButton *button(QWidget *root, const QString &name) { return visible<QAbstractButton>(root, name); }

inline bool click(QWidget *root, const QString &name) {
    QAbstractButton *b = button(root, name);
    if (!b || !b->isEnabled()) return false;
    b->click();
    return true;
}

inline void type(QWidget *root, const QString &field, const QString &text) {
    if (QLineEdit *e = visible<QLineEdit>(root, field)) e->setText(text);
}

// The keys of an open popup and whether each is enabled.
inline QList<QPair<QString, bool>> menuEntries(QWidget *root, const QString &menuName) {
    QList<QPair<QString, bool>> out;
    if (QMenu *m = visible<QMenu>(root, menuName))
        for (QAction *a : m->actions())
            if (!a->isSeparator()) out << qMakePair(a->data().toString(), a->isEnabled());
    return out;
}

inline QStringList menuKeys(QWidget *root, const QString &menuName) {
    QStringList keys;
    for (const auto &e : menuEntries(root, menuName)) keys << e.first;
    return keys;
}

// Chooses an entry of an open popup as a click would; false when menu or entry is missing.
inline bool chooseMenu(QWidget *root, const QString &menuName, const QString &key) {
    QMenu *m = visible<QMenu>(root, menuName);
    if (!m) return false;
    for (QAction *a : m->actions()) {
        if (a->data().toString() != key) continue;
        a->trigger();
        m->close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return true;
    }
    m->close();
    return false;
}

inline void closeMenus(QWidget *root) {
    for (QMenu *m : root->findChildren<QMenu *>())
        if (m->isVisible()) m->close();
    QCoreApplication::processEvents();
}

inline QString message(QWidget *screen) { return FloatingMessage::current(screen); }

// Waits until the screen has finished connecting (successfully or not).
inline bool loaded(DatabaseExplorerScreen &screen) {
    return waitUntil([&] { return !screen.isLoading(); });
}

inline void evict(const QString &profileId) { async::waitFor(SessionPool::instance().evict(profileId), 10000); }

} // namespace explorertest
