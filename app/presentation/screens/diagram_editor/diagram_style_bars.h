#pragma once
// The bars that float over the top of the diagram canvas: the node style bar while a primary
// node is set (8 colour dots, "Edit label (F2)", Duplicate, Delete), the connector style bar
// while only a connector is selected (route, line, two-way, the two cap menus, label, delete),
// and the align toolbar while more than one node is selected. They are the only styling
// controls when the window is too narrow for the inspector. Rebuilt from the state on every
// change; they keep nothing.
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/screens/diagram_editor/diagram_commands.h"

class QHBoxLayout;
class QVBoxLayout;

class DiagramStyleBars : public QWidget {
    Q_OBJECT
public:
    DiagramStyleBars(DiagramCommands &commands, QWidget *canvas);

    std::function<void(const QString &nodeId)> editLabel;
    std::function<void(const QString &edgeId)> editEdgeLabel;

    void rebuild();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *bar(const QString &name);
    QWidget *_styleBar(const diagram::Node &primary);
    QWidget *_edgeStyleBar(const diagram::Edge &edge);
    QWidget *_alignToolbar(qsizetype count);
    QWidget *_iconBtn(QWidget *parent, const QString &icon, const QString &tooltip, const std::function<void()> &tap, bool on = false);
    void place();

    DiagramCommands &m_cmd;
    QString m_shownKey; // what the rows show now
    QVBoxLayout *m_column = nullptr;
};
