#pragma once
// The table list of a wide explorer window with an active schema (and of every objects tab):
// a header bar with the schema, its table count, a table search, refresh and the create,
// export and import actions; under it the table grid with its select mode.
#include <QWidget>

class ExplorerWorkspace;
class ExplorerTableList;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

class ExplorerTablePanel : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerTablePanel(ExplorerWorkspace *screen, QWidget *parent = nullptr);

    void refresh();
    ExplorerTableList *grid() const { return m_grid; }
    QLineEdit *searchField() const { return m_search; }

private:
    void build();

    ExplorerWorkspace *m_screen;
    QLabel *m_schemaName = nullptr;
    QLabel *m_count = nullptr;
    QLineEdit *m_search = nullptr;
    QStackedWidget *m_content = nullptr;
    QWidget *m_loading = nullptr, *m_empty = nullptr, *m_gridPage = nullptr;
    QWidget *m_columnHeader = nullptr, *m_selectionBar = nullptr;
    QPushButton *m_selectAll = nullptr;
    QLabel *m_selectedCount = nullptr;
    QList<QWidget *> m_bulkControls;
    QWidget *m_noMatch = nullptr;
    QLabel *m_noMatchText = nullptr;
    ExplorerTableList *m_grid = nullptr;
};
