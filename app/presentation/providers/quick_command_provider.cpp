#include "presentation/providers/quick_command_provider.h"

#include <QSet>
#include <algorithm>

#include "core/utils/async.h"
#include "core/utils/restore_scope.h"

QuickCommandProvider::QuickCommandProvider()
    : m_now([] { return QDateTime::currentDateTime(); }),
      m_store(
          {.key = QString::fromLatin1(kStoreKey),
           .storeName = QStringLiteral("QuickCommandProvider"),
           .protect = false,
           .format = StoredListFormat::TextPerItem,
           .keepGoodElements = true,
           .revealFailedLog = QString()},
          [](const QuickCommand &c) { return c.toJson(); }, &QuickCommand::fromJson) {}

QFuture<void> QuickCommandProvider::init() {
    if (m_initStarted) return m_gate.whenOpen();
    m_initStarted = true;
    auto done = async::startedPromise();
    m_store.load().then(this, [this, done](const StoredListLoad<QuickCommand> &result) {
        m_commands = result.items;
        QFuture<void> saved = async::ready();
        if (m_commands.isEmpty()) {
            m_commands = QuickCommand::builtInTemplates();
            saved = m_store.save(m_commands);
        }
        notifyListeners();
        m_gate.open();
        async::ended(saved).then(this, [saved, done] { async::settle(*done, saved); });
    });
    return done->future();
}

QStringList QuickCommandProvider::groups() const {
    QSet<QString> seen;
    QStringList out;
    for (const QuickCommand &c : m_commands)
        if (!seen.contains(c.group)) {
            seen.insert(c.group);
            out << c.group;
        }
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return QStringView(a).compare(b) < 0; });
    return out;
}

QList<QuickCommand> QuickCommandProvider::filter(const std::optional<QString> &group, const QString &query) const {
    const QString q = query.toLower();
    QList<QuickCommand> out;
    for (const QuickCommand &c : m_commands) {
        if (group && c.group != *group) continue;
        if (!q.isEmpty() && !c.name.toLower().contains(q) && !c.command.toLower().contains(q) &&
            !c.description.toLower().contains(q))
            continue;
        out << c;
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const QuickCommand &a, const QuickCommand &b) { return a.runCount > b.runCount; });
    return out;
}

QFuture<void> QuickCommandProvider::_save() { return m_store.save(m_commands); }

QFuture<void> QuickCommandProvider::changeThenSave(std::function<bool()> change) {
    return m_gate.run<void>(this, [this, change] {
        if (!change()) return async::ready();
        notifyListeners();
        return _save();
    });
}

QFuture<void> QuickCommandProvider::add(QuickCommand command) {
    return changeThenSave([this, command]() mutable {
        command.updatedAt = now();
        m_commands << command;
        return true;
    });
}

QFuture<void> QuickCommandProvider::update(QuickCommand command) {
    return changeThenSave([this, command]() mutable {
        for (QuickCommand &c : m_commands)
            if (c.id == command.id) {
                command.updatedAt = now();
                c = command;
                return true;
            }
        return false;
    });
}

QFuture<void> QuickCommandProvider::deleteCommand(const QString &id) {
    const bool byUser = !RestoreScope::instance().active();
    return changeThenSave([this, id, byUser] {
        const bool removed = m_commands.removeIf([&id](const QuickCommand &c) { return c.id == id; }) > 0;
        if (removed && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser({id});
        return true;
    });
}

QFuture<void> QuickCommandProvider::recordRun(const QString &id) {
    return changeThenSave([this, id] {
        for (QuickCommand &c : m_commands)
            if (c.id == id) {
                QuickCommand::Changes run;
                run.runCount = c.runCount + 1;
                run.lastRun = now();
                c = c.copyWith(run);
                return true;
            }
        return false;
    });
}

QFuture<void> QuickCommandProvider::replaceAll(const QList<QuickCommand> &commands) {
    return changeThenSave([this, commands] {
        m_commands = commands;
        return true;
    });
}

QFuture<void> QuickCommandProvider::restoreAll(const QList<QuickCommand> &commands) {
    return changeThenSave([this, commands] {
        QSet<QString> present;
        for (const QuickCommand &c : m_commands) present.insert(c.id);
        for (const QuickCommand &c : commands)
            if (!present.contains(c.id)) {
                present.insert(c.id);
                m_commands << c;
            }
        return true;
    });
}

QFuture<void> QuickCommandProvider::clearAll() {
    const bool byUser = !RestoreScope::instance().active();
    return changeThenSave([this, byUser] {
        QStringList ids;
        for (const QuickCommand &c : m_commands) ids << c.id;
        m_commands.clear();
        if (!ids.isEmpty() && byUser && !RestoreScope::instance().active()) Q_EMIT removedByUser(ids);
        return true;
    });
}
