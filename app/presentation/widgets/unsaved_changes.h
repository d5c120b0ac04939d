#pragma once
// Edits that are not written yet must never be lost without a question. A screen that holds
// such edits implements UnsavedChanges (and names it in Q_INTERFACES); every road that would
// drop it with its edits (closing the window, closing a session tab, leaving a page) finds the
// holders under the widget it is about to remove and settles them first: save, discard or
// cancel, one question for all of them.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <QtPlugin>
#include <functional>

#include "core/l10n/app_strings.h"

class UnsavedChanges {
public:
    virtual ~UnsavedChanges() = default;
    virtual bool hasUnsavedChanges() const = 0;
    // What holds the edits, one line of the question ("tabel shop.orders: 2 kolom").
    virtual QString unsavedSummary() const = 0;
    // Writes the edits; true when nothing is left unsaved (a failed row stays pending and
    // answers false, with the screen's own message).
    virtual QFuture<bool> saveUnsavedChanges() = 0;
    virtual void discardUnsavedChanges() = 0;
    // Work the screen holds back for a moment (a debounced edit) goes to its store now: the
    // window's close calls this on every holder before it flushes the stores.
    virtual void handOverPendingWork() {}
};

#define WfUnsavedChanges_iid "app.wrenfold.UnsavedChanges"
Q_DECLARE_INTERFACE(UnsavedChanges, WfUnsavedChanges_iid)

namespace Unsaved {

// `root` and the widgets under it that hold unsaved changes, in tree order.
QList<QPointer<QWidget>> holders(QWidget *root);

// Every UnsavedChanges under `root` (with or without changes) hands over its pending work.
void handOverAll(QWidget *root);

// Their summaries, in order.
QStringList summaries(const QList<QPointer<QWidget>> &holders);
// Saves them one after the other, stopping at the first that keeps edits; true when none is
// left with any. Holders gone meanwhile are skipped.
QFuture<bool> saveAll(const QList<QPointer<QWidget>> &holders);
void discardAll(const QList<QPointer<QWidget>> &holders);

// The texts of the question; the holders' lines follow the message.
struct Question {
    QString title = tr_("td_unsaved_changes_title");
    QString message;
    QString saveLabel = tr_("btn_save");
    QString discardLabel = tr_("td_discard");
    QString cancelLabel = tr_("btn_cancel");
};

// Asks about `holders` and saves or discards them as answered. Answers true when the caller
// may go on (every holder saved, or all discarded); false on cancel, or when a save left
// edits pending. Without holders it answers true at once, asking nothing.
QFuture<bool> settle(QWidget *parent, const QList<QPointer<QWidget>> &holders, const Question &question);

// A page's own Back: `leave` runs at once when `page` holds nothing unsaved, else once the
// question (save and leave, discard, cancel) let it go; a cancel or a failed save keeps it.
void leaveAsking(QWidget *page, std::function<void()> leave);

// The same question about work that is not a widget of its own (one tab of a screen): the
// caller saves or drops it as answered.
enum class Choice { cancel = 0, discard = 1, save = 2 };
QFuture<Choice> askAbout(QWidget *parent, const QStringList &lines, const Question &question);

// The dialog's object name and its buttons' ("unsavedSave", "unsavedDiscard",
// "unsavedCancel"), for tests.
inline constexpr const char *kDialogName = "unsavedChangesQuestion";

} // namespace Unsaved
