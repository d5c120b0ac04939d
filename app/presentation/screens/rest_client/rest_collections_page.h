#pragma once
// The collections page of the REST client's sidebar: the header (sort, Import by URL, new
// collection), one tile per collection in the store's order, keyed by id, or the empty state.
// Rebuilt from the store and from the screen's saved responses; tiles keep their expansion
// through the screen's tree memory. The sort sheet offers the two orders and stays open.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "domain/models/api_collection.h"
#include "presentation/screens/rest_client/rest_collection_tile.h"

class ApiWorkspaceProvider;
class OverlayPanel;
class QPushButton;
class QVBoxLayout;
class RestTreeHost;

class RestCollectionsPage : public QWidget {
    Q_OBJECT
public:
    RestCollectionsPage(ApiWorkspaceProvider &store, RestTreeHost *screen, RestCollectionTile::Memory &memory,
                        QWidget *parent = nullptr);

    RestCollectionTile *tile(const QString &collectionId) const;
    QList<RestCollectionTile *> tiles() const;
    void showCreateCollectionDialog();
    OverlayPanel *showCollectionSortSheet();
    // Builds the list again now (it otherwise follows the store after the current event).
    void rebuild();
    // The same after the current event (the store or the saved responses changed).
    void scheduleRebuild();

private:
    void fillSortSheet(OverlayPanel *sheet);

    ApiWorkspaceProvider &m_store;
    RestTreeHost *m_screen;
    RestCollectionTile::Memory &m_memory;
    void buildFrame();

    QVBoxLayout *m_list = nullptr;
    QWidget *m_scroll = nullptr;
    QWidget *m_empty = nullptr;
    QPushButton *m_sortButton = nullptr;
    // Kept across rebuilds by collection id, so a tile keeps its state when the order changes.
    QHash<QString, RestCollectionTile *> m_tiles;
    bool m_queued = false;
};
