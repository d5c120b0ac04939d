#include "domain/services/ssh/ssh_snippet_store.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"

namespace {

// One list object for the whole run, so its saves stay in the order they were asked for.
StoredList<SshSnippet> &storedSnippets() {
    static auto *list = new StoredList<SshSnippet>({.key = SshSnippetStore::key(), .storeName = QStringLiteral("SshSnippetStore")},
                                                   [](const SshSnippet &s) { return s.toJson(); }, &SshSnippet::fromJson);
    return *list;
}

// The seed file: one snippet per line, category, title and command separated by tabs.
QList<SshSnippet> readSeed() {
    QFile file(QStringLiteral(":/ssh_snippets/seed_v3.tsv"));
    if (!file.open(QIODevice::ReadOnly)) qFatal("the snippet seed list is missing from the library");
    QList<SshSnippet> out;
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (cells.size() != 3) qFatal("a line of the snippet seed list is malformed");
        out.append({cells[1], cells[2], cells[0]});
    }
    return out;
}

} // namespace

const QList<SshSnippet> &SshSnippetStore::seed() {
    static const QList<SshSnippet> seeds = readSeed();
    return seeds;
}

QList<SshSnippet> SshSnippetStore::mergeSeed(const QList<SshSnippet> &working, const QList<SshSnippet> &seed) {
    QHash<QString, qsizetype> byCommand;
    for (qsizetype i = 0; i < seed.size(); ++i) byCommand.insert(seed[i].command, i);
    QSet<QString> placed;
    QList<SshSnippet> out;
    out.reserve(working.size() + seed.size());
    for (const SshSnippet &s : working) {
        const auto hit = byCommand.constFind(s.command);
        if (hit == byCommand.cend()) {
            out.append(s);
        } else if (!placed.contains(s.command)) {
            placed.insert(s.command);
            out.append(seed[*hit]);
        }
    }
    for (const SshSnippet &s : seed)
        if (!placed.contains(s.command)) out.append(s);
    return out;
}

QFuture<QList<SshSnippet>> SshSnippetStore::load() {
    auto promise = async::startedPromise<QList<SshSnippet>>();
    storedSnippets().load().then([promise](const StoredListLoad<SshSnippet> &loaded) {
        const bool found = loaded.state != StoredListState::Absent;
        QList<SshSnippet> working = loaded.state == StoredListState::Loaded ? loaded.items : seed();
        Preferences &prefs = Preferences::instance();
        const int version = prefs.getInt(versionKey()).value_or(found ? 0 : kSeedVersion);
        if (version < kSeedVersion) working = mergeSeed(working, seed());
        if (!prefs.setInt(versionKey(), kSeedVersion)) {
            promise->setException(AppException(QStringLiteral("Data gagal disimpan: file preferensi tidak bisa ditulis")));
            promise->finish();
            return;
        }
        const QFuture<void> saved = save(working);
        async::ended(saved).then([promise, saved, working] {
            try {
                QFuture<void>(saved).waitForFinished(); // rethrows a failed write
                promise->addResult(working);
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return promise->future();
}

QFuture<void> SshSnippetStore::save(const QList<SshSnippet> &snippets) { return storedSnippets().save(snippets); }
