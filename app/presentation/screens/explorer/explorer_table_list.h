#pragma once
// The explorer's table rows, painted on demand (only the rows in view are drawn, however
// many tables a schema has). Two looks: the desktop grid (name, rows and size columns) and
// the rows of the overview's tables card. Both toggle the selection in select mode and
// otherwise open the table, its designer or its menu.
#include <QAbstractListModel>

#include "presentation/screens/explorer/explorer_row_view.h"

#include "core/utils/row.h"

class ExplorerWorkspace;
class ExplorerTableList : public ExplorerRowView {
    Q_OBJECT
public:
    enum class Look { grid, card };
    enum class Part { none, row, check, design, browse, menu };

    ExplorerTableList(ExplorerWorkspace *screen, Look look, QWidget *parent);

    void setTables(const Rows &tables);
    int count() const;
    QString nameAt(int row) const;
    // Where a part of a row lies in viewport coordinates (empty when the part is not shown).
    QRect partRect(int row, Part part) const;
    // Which part of which row a viewport point hits.
    std::pair<int, Part> hit(const QPoint &viewportPos) const;
    // Runs what a click on the part does (tests and the mouse share it).
    void activate(int row, Part part, const QPoint &globalPos);
    int rowHeight() const;
    // The card look grows to hold every row instead of scrolling.
    void fitHeightToRows();

protected:
    int partAt(int row, const QPoint &viewportPos) const override;
    void clickPart(int row, int part, const QPoint &globalPos) override;
    void secondaryClickRow(int row, const QPoint &globalPos) override;
    void longPressRow(int row, const QPoint &globalPos) override;
    QString tooltipOf(int row, int part) const override;

private:
    friend class ExplorerTableDelegate;
    class Model;
    ExplorerWorkspace *m_screen;
    Look m_look;
    Model *m_model;
};
