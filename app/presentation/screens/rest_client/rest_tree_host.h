#pragma once
// What the collection tree, its rows and the saved examples ask of the screen that holds them,
// so they need not include the screen; RestHostRef holds the host only while its widget lives.
#include <QFuture>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include "domain/models/api_collection.h"
#include "domain/models/saved_response.h"

class RestClientState;

// The drag payloads of the tree: the id of a request or of a folder.
inline const char *const kRestRequestMime = "application/x-wrenfold-rest-request";
inline const char *const kRestFolderMime = "application/x-wrenfold-rest-folder";

class RestTreeHost {
public:
    virtual ~RestTreeHost() = default;
    virtual QWidget *hostWidget() = 0;
    virtual RestClientState &state() const = 0;
    virtual void loadSavedRequest(const ApiRequest &request) = 0;
    virtual void loadExampleResponse(const ApiRequest &request, const SavedResponse &example) = 0;
    virtual QFuture<void> reloadSavedResponses() = 0;
    virtual void addExampleFromTree(const ApiRequest &request) = 0;
};

class RestHostRef {
public:
    RestHostRef(RestTreeHost *host = nullptr) : m_host(host), m_widget(host ? host->hostWidget() : nullptr) {}
    explicit operator bool() const { return m_host && m_widget; }
    RestTreeHost *operator->() const { return m_host; }
    QWidget *widget() const { return m_widget; }

private:
    RestTreeHost *m_host;
    QPointer<QWidget> m_widget;
};

// The expansion of the tree's tiles and folders, kept by the screen while it lives.
struct RestTreeMemory {
    QSet<QString> expandedCollections;
    QSet<QString> expandedFolders;
};
