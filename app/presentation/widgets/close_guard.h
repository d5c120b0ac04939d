#pragma once
// A screen embedded in a host's tab that may not simply vanish (a table with edits not saved,
// an editor with a transaction open) implements CloseGuard and names it in Q_INTERFACES. Every
// road that would drop it (closing its tab, a bulk close, a disconnect, closing the session)
// asks it first and goes on only on a yes; the screen has settled what it held by then.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <QtPlugin>

class CloseGuard {
public:
    virtual ~CloseGuard() = default;
    virtual bool closeNeedsQuestion() const = 0;
    // Asks the screen's own question; true once it may go. No answer (a dismissed question)
    // counts as staying.
    virtual QFuture<bool> confirmClose() = 0;
};

#define WfCloseGuard_iid "app.wrenfold.CloseGuard"
Q_DECLARE_INTERFACE(CloseGuard, WfCloseGuard_iid)

namespace CloseGuards {

// The guard of `widget`, when it has one that needs a question now.
CloseGuard *asking(QWidget *widget);
// `root` and the widgets under it whose guard needs a question, in tree order.
QList<QPointer<QWidget>> asking(QWidget *root, bool withChildren);
// Asks them one after the other; true when every one may go (those gone meanwhile are skipped),
// false at the first that stays.
QFuture<bool> confirmAll(const QList<QPointer<QWidget>> &guards);

} // namespace CloseGuards
