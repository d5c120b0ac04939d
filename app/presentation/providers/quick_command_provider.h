#pragma once
// The quick command library ("quick_commands_v1", one QuickCommand text per command, in stored
// order). Created at its first lookup with an empty list; init() reads the entry and notifies.
//
// Loading keeps what it cannot read: through StoredList with keepGoodElements, an entry that
// does not decode is skipped, and the whole stored value is first copied under
// "quick_commands_v1_unreadable_backup" (logged once), so neither the next save nor the
// templates seeded over an unreadable library lose it. When nothing readable remains, the 13
// templates become the library and are saved.
//
// Every change notifies first, then saves the whole list; a failed write reaches the caller.
// Changes asked for before init() has read the entry wait for it.
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "core/utils/store.h"
#include "domain/models/quick_command.h"
#include "domain/services/security/stored_list.h"

class QuickCommandProvider : public Store {
    Q_OBJECT
public:
    static constexpr const char *kStoreKey = "quick_commands_v1";

    QuickCommandProvider();

    // Reads the entry once; later calls give a fresh future that finishes once it is read.
    QFuture<void> init();
    bool isLoaded() const { return m_gate.isOpen(); }

    QList<QuickCommand> commands() const { return m_commands; }
    // The distinct groups, sorted by code units ("Zeta" before "alpha").
    QStringList groups() const;
    // Only `group` when given (exact); a non-empty query lower-cased (not trimmed) must be in the
    // lower-cased name, command or description; then most runs first, ties in stored order.
    QList<QuickCommand> filter(const std::optional<QString> &group, const QString &query) const;

    // Stamps updatedAt and appends.
    QFuture<void> add(QuickCommand command);
    // Replaces the first command with its id and stamps updatedAt; nothing for an unknown id.
    QFuture<void> update(QuickCommand command);
    // Removes every command with the id; saves also when none matched.
    QFuture<void> deleteCommand(const QString &id);
    // One more run and lastRun now; updatedAt stays. Nothing for an unknown id.
    QFuture<void> recordRun(const QString &id);
    QFuture<void> replaceAll(const QList<QuickCommand> &commands);
    // Appends each command whose id is not present yet; present ones win.
    QFuture<void> restoreAll(const QList<QuickCommand> &commands);
    QFuture<void> clearAll();

    QFuture<void> whenSaved() { return m_store.whenIdle(); }
    // The clock add, update and recordRun read (tests fix it).
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    // The ids a removal of the user's took out (sync sends them as deletions). Not sent for
    // loads, trims, restores and replaces, nor while a backup restore runs (RestoreScope).
    void removedByUser(const QStringList &ids);

private:
    QFuture<void> _save();
    QFuture<void> changeThenSave(std::function<bool()> change);
    QuickCommandTime now() const { return {m_now(), 0}; }

    QList<QuickCommand> m_commands;
    std::function<QDateTime()> m_now;
    bool m_initStarted = false;
    LoadGate m_gate;
    StoredList<QuickCommand> m_store;
};
