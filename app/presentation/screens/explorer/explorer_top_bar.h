#pragma once
// The bar across the top of the database explorer: leave, pop out, the connection's title
// and the connection-wide actions.
#include <QWidget>

class ExplorerOverflowRow;
class ExplorerWorkspace;
class QAbstractButton;
class QLabel;
class QPushButton;

class ExplorerTopBar : public QWidget {
    Q_OBJECT
public:
    ExplorerTopBar(ExplorerWorkspace *screen, QWidget *parent);

    void refresh();

private:
    void build();

    ExplorerWorkspace *m_screen;
    QPushButton *m_menu = nullptr;
    QWidget *m_sessionActive = nullptr;
    QPushButton *m_query = nullptr;
    ExplorerOverflowRow *m_chips = nullptr;
    QList<QAbstractButton *> m_schemaOnly;
};
