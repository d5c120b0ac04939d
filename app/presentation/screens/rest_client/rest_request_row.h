#pragma once
// One saved request in the collection tree: a 44-pixel method badge (at most four letters, in
// the method's colour), the name and the URL; a tap opens it, a drag carries it, and its menu
// adds an example, moves it to the parent of its folder or to the root, or deletes it at once.
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "domain/models/api_collection.h"

class ApiWorkspaceProvider;
class RestTreeHost;

class RestRequestRow : public QWidget {
    Q_OBJECT
public:
    RestRequestRow(const ApiRequest &request, ApiWorkspaceProvider &store, RestTreeHost *screen, QWidget *parent = nullptr);

    static QString badgeText(const QString &method);
    // The menu's entries (value, label) in order; the divider is not listed.
    static QList<QPair<QString, QString>> menuEntries(const ApiRequest &request, const ApiWorkspaceProvider &store);
    void runMenuAction(const QString &value);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();

    ApiRequest m_request;
    ApiWorkspaceProvider &m_store;
    RestTreeHost *m_screen;
    QPoint m_press;
    bool m_pressed = false;
};
