#pragma once
// One collection of the REST client's sidebar as an expandable tree: the drop-to-root strip,
// the root requests by name (each followed by its saved examples), then the top-level folders
// with their requests before their sub-folders, indented 10 pixels a level. The tile keeps no
// data: it is built from the API workspace store and the screen's saved responses, and every
// change goes through the store. Expansion lives in the screen's memory (shared sets), so a
// rebuilt tile stays open; the drag fields live in the tile.
//
// Drops (targets nested; the innermost that accepts takes the item):
//   the tile and the root strip take a request that lies in a folder, to the collection root;
//   a folder tile takes every request into itself and every folder but itself as a sub-folder
//   (the store refuses a folder under its own descendant). Items of another collection are
//   refused everywhere, so nothing refers to a folder of a collection it is not in.
#include <QFuture>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "domain/models/api_collection.h"
#include "presentation/screens/rest_client/rest_tree_host.h"

class ApiWorkspaceProvider;
class QVBoxLayout;

class RestCollectionTile : public QWidget {
    Q_OBJECT
public:
    static const char *const kRequestMime;
    static const char *const kFolderMime;

    // Where the pointer is: the tile outside every folder, the root strip, or inside folders
    // (innermost first).
    struct Target {
        enum class Kind { tile, rootStrip, folder } kind = Kind::tile;
        QStringList folderChain;
    };
    using Memory = RestTreeMemory;

    RestCollectionTile(const ApiCollection &collection, ApiWorkspaceProvider &store, RestTreeHost *screen, Memory &memory,
                       QWidget *parent = nullptr);

    const ApiCollection &collection() const { return m_collection; }
    // The record again (a rename, say) and the tree built anew from the store.
    void setCollection(const ApiCollection &collection);
    void rebuild();
    bool isExpanded() const;
    void setExpanded(bool expanded);
    void setFolderExpanded(const QString &folderId, bool expanded);

    // The drag fields.
    const std::optional<QString> &requestOverFolderId() const { return m_requestOverFolderId; }
    const std::optional<QString> &folderOverFolderId() const { return m_folderOverFolderId; }
    bool rootDragOver() const { return m_rootDragOver; }
    bool dragOver() const { return m_dragOver; }

    // A dragged item moving over a place, leaving the tile, or released there. A refused drop
    // changes nothing and gives a finished future.
    void hoverRequest(const QString &requestId, const Target &target);
    void hoverFolder(const QString &folderId, const Target &target);
    void leave();
    bool acceptsRequest(const ApiRequest &request, const Target &target) const;
    QFuture<void> dropRequest(const QString &requestId, const Target &target);
    QFuture<void> dropFolder(const QString &folderId, const Target &target);

    // The menus' actions.
    void runCollectionAction(const QString &value);
    void runFolderAction(const QString &value, const QString &folderId);
    void createFolder(const std::optional<QString> &parentFolderId);
    void renameFolder(const ApiFolder &folder);
    void showAddRequestDialog();
    QFuture<void> confirmDelete();

    // The count line of the delete confirmation.
    static QString deleteCountText(int requestCount);
    // Green for 200–299, else the theme's error colour.
    static QColor exampleColor(int statusCode);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void restyle();
    QWidget *buildHeader();
    QWidget *buildRootStrip();
    QWidget *buildFolderTile(const ApiFolder &folder, int depth);
    void addRequestWithExamples(QVBoxLayout *into, const ApiRequest &request, int indent);
    Target targetAt(const QPoint &pos) const;
    std::optional<ApiRequest> requestById(const QString &id) const;
    void setFields(std::optional<QString> requestOver, std::optional<QString> folderOver, bool root, bool tile);

    ApiCollection m_collection;
    ApiWorkspaceProvider &m_store;
    RestTreeHost *m_screen;
    Memory &m_memory;
    std::optional<QString> m_requestOverFolderId;
    std::optional<QString> m_folderOverFolderId;
    bool m_rootDragOver = false;
    bool m_dragOver = false;
    QWidget *m_frame = nullptr;
    QWidget *m_rootStrip = nullptr;
};
