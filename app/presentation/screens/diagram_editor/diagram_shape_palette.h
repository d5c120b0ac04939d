#pragma once
// The diagram editor's shape palette at the left edge (176 logical pixels): the search field,
// the connect-mode row, "Import image" and the sections of 42 x 42 tiles (shapes by section,
// then the technology icons). A click on a tile adds its node at the centre of the view; a drag
// carries a PaletteDrag as the canvas's palette mime types, and a drop on the canvas adds the
// node there.
#include <QFrame>
#include <QString>
#include <QWidget>
#include <functional>

#include "presentation/screens/diagram_editor/diagram_commands.h"

class QLineEdit;
class QVBoxLayout;

// One tile: a click target and a drag source.
class DiagramPaletteTile : public QFrame {
    Q_OBJECT
public:
    DiagramPaletteTile(diagram::PaletteDrag drag, const QString &tooltip, QWidget *parent = nullptr);
    const diagram::PaletteDrag &payload() const { return m_drag; }
    std::function<void()> clicked;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();

    diagram::PaletteDrag m_drag;
    QPoint m_pressPos;
    bool m_pressed = false;
};

class DiagramShapePalette : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 176;
    static constexpr int kTile = 42;

    DiagramShapePalette(DiagramCommands &commands, QWidget *parent = nullptr);

    std::function<void()> importImage;
    std::function<void()> toggleConnect;
    QLineEdit *searchField() const { return m_search; }
    // Rebuilds the connect-mode row's look and the sections for the current search text.
    void refresh();
    // After a theme change: every colour anew.
    void restyle() {
        m_built = false;
        refresh();
    }

private:
    void rebuildSections();

    DiagramCommands &m_cmd;
    QLineEdit *m_search = nullptr;
    QWidget *m_connect = nullptr;
    QVBoxLayout *m_sections = nullptr;
    QString m_shownSearch;
    bool m_shownConnect = false;
    bool m_built = false;
};
