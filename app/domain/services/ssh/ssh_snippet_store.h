#pragma once
// The terminals' command snippet library (the SSH terminal and the local terminal share it):
// one JSON array text under "ssh_snippets_v1", read and written through StoredList, apart from
// the snippet library of the code editor.
//
// load() reads the stored list, seeds or merges it and writes the result back every time:
//   - nothing stored: the built-in seed list (139 snippets in 19 categories);
//   - a stored value that cannot be read (not JSON, not an array, one element that is not an
//     object or holds a value that is not a text): the seed list too. The unreadable text is
//     first copied to "ssh_snippets_v1_unreadable_backup" (StoredList's guarantee), so the
//     user's snippets survive the write of the seed;
//   - "ssh_snippets_seed_version" below kSeedVersion (absent counts as kSeedVersion for a new
//     library, 0 for an existing one): the seed list is merged in by exact command, first
//     occurrence wins, the seeds not met are appended in seed order.
// Then the version becomes kSeedVersion and the list is saved; a failed write fails load().
//
//   SshSnippetStore::load().then(this, [this](const QList<SshSnippet> &all) { ... });
//   SshSnippetStore::save(list); // after every change, the whole list
//
// Everything runs on the UI thread.
#include <QFuture>
#include <QList>
#include <QString>

#include "domain/models/ssh_snippet.h"

class SshSnippetStore {
public:
    static constexpr int kSeedVersion = 3;
    static QString key() { return QStringLiteral("ssh_snippets_v1"); }
    static QString versionKey() { return QStringLiteral("ssh_snippets_seed_version"); }

    // A new list the caller owns.
    static QFuture<QList<SshSnippet>> load();
    // Finishes when the stored text holds exactly these snippets, in order.
    static QFuture<void> save(const QList<SshSnippet> &snippets);

    // The seed list of kSeedVersion, read from the library's data.
    static const QList<SshSnippet> &seed();
    // The working list with the seed merged in (the rule above).
    static QList<SshSnippet> mergeSeed(const QList<SshSnippet> &working, const QList<SshSnippet> &seed);
};
