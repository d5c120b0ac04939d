#pragma once
// The symbols of one project folder, found by a walk in a background worker, for
// go-to-definition. The code editor workspace owns one per screen: it builds it when a local
// folder opens, updates a file after each save and looks names up for the editor.
//
// The walk reads at most 4,000 source files of at most 1 MiB each, never enters the excluded
// folders (names compared case-sensitively) or any folder whose name starts with ".", never
// follows a symbolic link, and decodes every file as strict UTF-8; a file or folder it cannot
// read is skipped. It gets a copy of SymbolIndexParams and hands back a SymbolIndexResult; the
// maps are touched only on the owner's thread. Only the latest requested folder's result is
// applied; a walk whose result would be dropped is cancelled.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "core/utils/store.h"
#include "domain/services/code_editor/code_symbol.h"

struct SymbolIndexParams {
    QString root;
    QStringList excludedDirs;
    int maxFiles = 4000;
    qint64 maxFileBytes = 1048576;

    // What build() passes for a folder.
    static SymbolIndexParams forRoot(const QString &root);
    static const QStringList &defaultExcludedDirs();
};

struct SymbolIndexResult {
    QList<CodeSymbol> symbols; // walk order, each file's in line order
    int fileCount = 0;         // files read
    bool truncated = false;    // the walk stopped at maxFiles with entries left
};

// The walk itself, on the calling thread. Checks `cancel` before every entry; a cancelled walk
// returns what it had.
SymbolIndexResult buildSymbolIndexSync(const SymbolIndexParams &params, const std::atomic_bool *cancel = nullptr);

class CodeSymbolIndex : public Store {
    Q_OBJECT
public:
    // The walk a build runs in its worker (buildSymbolIndexSync unless a test gives another).
    using Walk = std::function<SymbolIndexResult(const SymbolIndexParams &, const std::atomic_bool *)>;

    explicit CodeSymbolIndex(QObject *parent = nullptr);
    CodeSymbolIndex(Walk walk, QObject *parent);
    ~CodeSymbolIndex() override;

    // Indexes `root` in the background and replaces the content; finishes when applied or
    // dropped. A build of the folder already being built returns at once. Never fails.
    QFuture<void> build(const QString &root);
    // The symbols named `name` in files of `family`: the current file's first, then functions
    // and methods, classes, interfaces and enumerations, types, constants, variables.
    QList<CodeSymbol> lookup(const QString &name, const QString &family, const QString &currentPath) const;
    // Re-extracts one file from its text and notifies; nothing for a path that is not an
    // indexable source.
    void updateFile(const QString &path, const QString &text);
    // Drops one file's symbols without notifying.
    void removeFile(const QString &path);

    const std::optional<QString> &root() const { return m_root; }
    bool isBuilding() const { return m_building; }
    const QHash<QString, QList<CodeSymbol>> &byName() const { return m_byName; }
    const QHash<QString, QList<CodeSymbol>> &byPath() const { return m_byPath; }

private:
    void apply(const SymbolIndexResult &result);
    void add(const CodeSymbol &symbol);

    Walk m_walk;
    QHash<QString, QList<CodeSymbol>> m_byName;
    QHash<QString, QList<CodeSymbol>> m_byPath;
    std::optional<QString> m_root;
    bool m_building = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
