#pragma once
// The bar across the top of the database explorer: leave, pop out, the connection's title
// and the connection-wide actions.
#include <QWidget>

class DatabaseExplorerScreen;
class QLabel;
class QPushButton;

class ExplorerTopBar : public QWidget {
    Q_OBJECT
public:
    ExplorerTopBar(DatabaseExplorerScreen *screen, QWidget *parent);

    void refresh();

private:
    void build();

    DatabaseExplorerScreen *m_screen;
    QPushButton *m_menu = nullptr;
    QWidget *m_sessionActive = nullptr;
    QPushButton *m_query = nullptr;
    QList<QWidget *> m_schemaOnly;
};
