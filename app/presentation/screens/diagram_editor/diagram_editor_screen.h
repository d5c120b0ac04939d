#pragma once
// The diagram editor tool ("diagram"): the app bar with its menus, the body (palette, canvas
// column with the bottom bar, inspector) as one focus region whose unused keys go to the
// keyboard map, the shortcuts sheet and the snack bar. It shows DiagramEditorScreenState and
// turns keys, pointer events and menu choices into DiagramEditorInteraction's operations.
//
// Contract:
// - Takes no parameters; starts the autosave load on creation. Closing writes a pending
//   autosave (`dispose`).
// - UnsavedChanges while an autosave is pending or the last one could not be written, or a
//   label dialog holds an edited text: the window's close hands it over (the label is taken
//   as saved), a failed write is asked about.
// - Menu entries of later tools are hooks (`templateChosen`, `exchangeChosen`, `newChosen`,
//   `openChosen`, `saveChosen`): a hook not set does nothing; an unknown value does nothing.
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>

#include "presentation/screens/diagram_editor/diagram_commands.h"
#include "presentation/screens/diagram_editor/diagram_editor_interaction.h"
#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"
#include "presentation/screens/diagram_editor/diagram_files.h"
#include "presentation/widgets/unsaved_changes.h"

class DiagramCanvas;
class DiagramInspector;
class DiagramLabelDialog;
class DiagramShapePalette;
class DiagramStyleBars;
class ElidedLabel;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The body: one focus region; keys its children leave unused reach the keyboard map.
class DiagramEditorBody : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<bool(const diagram::KeyPress &)> onKey;
    // The palette's search field, once "Diagram editor tools" builds it.
    QPointer<QWidget> searchField;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool forward(QKeyEvent *event, bool down);
};

class DiagramEditorScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    struct MenuItem {
        QString value;
        const char *labelKey;
    };
    static const QList<MenuItem> &templateItems();
    static const QList<MenuItem> &exchangeItems(); // a divider follows the fourth
    static const QList<std::pair<const char *, const char *>> &shortcutRows();

    explicit DiagramEditorScreen(QWidget *parent = nullptr, std::unique_ptr<DiagramEditorPlatform> platform = nullptr);
    ~DiagramEditorScreen() override;

    DiagramEditorScreenState &state() { return *m_state; }
    DiagramEditorInteraction &interaction() { return *m_in; }
    DiagramCommands &commands() { return *m_cmd; }
    DiagramFiles &files() { return *m_files; }
    DiagramInspector *inspector() const { return m_inspector; }
    DiagramShapePalette *palette() const { return m_palette; }
    DiagramStyleBars *styleBars() const { return m_bars; }
    DiagramCanvas *canvas() const { return m_canvas; }
    // The start-up load of the autosave.
    QFuture<void> autosaveLoaded() const { return m_loaded; }

    // "Diagram files and exchange": New, Open, Save and the Export / Import entries;
    // "Diagram editor tools": the Templates menu.
    std::function<void()> newChosen, openChosen, saveChosen;
    std::function<void(const QString &)> templateChosen, exchangeChosen;

    void chooseTemplate(const QString &value);
    void chooseExchange(const QString &value);
    void _showShortcuts();
    // The context menu at a view position of the canvas: the selection first, then the menu.
    void _showContextMenu(QPointF viewPos);
    void _editLabel(const QString &nodeId);
    void _editEdgeLabel(const QString &edgeId);
    void _paste();
    void _importImage();
    void dispose();

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;
    void handOverPendingWork() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildAppBar();
    QWidget *_bottomBar();
    void refresh();
    void restyle();
    void wireTools();
    void placeInspector();

    std::unique_ptr<DiagramEditorScreenState> m_state;
    std::unique_ptr<DiagramEditorInteraction> m_in;
    std::unique_ptr<DiagramCommands> m_cmd;
    std::unique_ptr<DiagramFiles> m_files;
    DiagramShapePalette *m_palette = nullptr;
    DiagramInspector *m_inspector = nullptr;
    DiagramStyleBars *m_bars = nullptr;
    QPointer<DiagramLabelDialog> m_labelDialog; // the open label dialog, if any
    DiagramEditorBody *m_body = nullptr;
    DiagramCanvas *m_canvas = nullptr;
    ElidedLabel *m_name = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_undo = nullptr;
    QPushButton *m_redo = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_zoomLabel = nullptr;
    QWidget *m_bottom = nullptr;
    QVBoxLayout *m_column = nullptr;
    QFuture<void> m_loaded;
    bool m_disposed = false;
    bool m_shownDark = false;
};
