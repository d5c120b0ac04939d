#pragma once
// What the git client's actions ask of the screen: texts, a conflict resolution, refs to
// compare, a folder, a plain message bar. The screen implements it; tests answer it.
#include <QFuture>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/services/git/git_screen_rules.h"

// Writes what a dialog holds; true once it landed. The dialog awaits it and closes only then, so a
// failed write keeps the text in the dialog, and a window close that saves waits for the write.
using GitWriteText = std::function<QFuture<bool>(const QString &text)>;

class GitScreenDialogs {
public:
    virtual ~GitScreenDialogs() = default;
    // One line of text, as typed (untrimmed); absent when cancelled.
    virtual QFuture<std::optional<QString>> promptText(const QString &title, const QString &label, const QString &hint) = 0;
    // The resolved file text once `write` landed it, or absent when closed without saving.
    virtual QFuture<std::optional<QString>> resolveConflict(const QString &path, const QString &text,
                                                            GitWriteText write) = 0;
    // The two refs to compare, or absent when closed.
    virtual QFuture<std::optional<GitRules::CompareStart>> compareRefs(const QStringList &refs,
                                                                       const GitRules::CompareStart &start) = 0;
    // The folder picker; absent when cancelled.
    virtual QFuture<std::optional<QString>> pickFolder(const QString &title) = 0;
    // A plain message bar in the toolkit's default colour.
    virtual void plainSnack(const QString &text) = 0;
};
