#pragma once
// Everything that moves a diagram in or out of the editor: the library of saved diagrams (save
// under a name, the open list with deletion and its undo, a new diagram, the question before
// the diagram is replaced), diagram files, the clipboard JSON, Mermaid text, draw.io files and
// the SVG, PNG and PDF exports.
//
// Contract:
// - Questions go through DiagramFileDialogs (the screen shows widgets, tests answer), file
//   choices through FilePicker, the system clipboard through the dialogs' clipboard calls.
//   Files are written with DurableFile.
// - A load from outside is all or nothing (`_loadJson`): a document that does not read leaves
//   the open diagram as it was, and reports the failure text with the reason.
// - Every command reports through the state's `_snack`; after `close` nothing more happens
//   when a dialog or file choice comes back.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "presentation/screens/diagram_editor/diagram_editor_screen_state.h"

class QWidget;

// The open dialog's list: the names in library order and the deletions of this visit.
class DiagramOpenList {
public:
    explicit DiagramOpenList(QStringList names) : m_names(std::move(names)) {}
    const QStringList &names() const { return m_names; }
    // Removes the member from the library at once and remembers its text for the undo.
    bool remove(const QString &name, QString *error = nullptr);
    const QList<std::pair<QString, QString>> &deleted() const { return m_deleted; }

private:
    QStringList m_names;
    QList<std::pair<QString, QString>> m_deleted; // name → stored text, in deletion order
};

class DiagramFileDialogs {
public:
    virtual ~DiagramFileDialogs() = default;
    // The name dialog: the trimmed text, or none when cancelled.
    virtual void askName(const QString &prefill, std::function<void(std::optional<QString>)> done) = 0;
    // The question before the diagram is replaced: "save", "discard" or "cancel".
    virtual void askDiscard(const QString &text, std::function<void(QString)> done) = 0;
    // The open list; deletions go through `list.remove` after their own question.
    virtual void openList(std::shared_ptr<DiagramOpenList> list, std::function<void(std::optional<QString>)> done) = 0;
    // The Mermaid import dialog (its text, or none) and the export dialog (true: save).
    virtual void askMermaid(const QString &prefill, std::function<void(std::optional<QString>)> done) = 0;
    virtual void showMermaid(const QString &text, std::function<void(bool)> done) = 0;
    // A message that stays until dismissed, with one action.
    virtual void stickySnack(const QString &text, const QString &action, std::function<void()> run) = 0;
    virtual std::optional<QString> clipboardText() = 0;
    virtual void setClipboard(const QString &text) = 0;

    // The widgets over `parent`.
    static std::unique_ptr<DiagramFileDialogs> widgets(QWidget *parent);
};

class DiagramFiles : public QObject {
    Q_OBJECT
public:
    DiagramFiles(DiagramEditorScreenState &state, std::unique_ptr<DiagramFileDialogs> dialogs, QWidget *parent = nullptr);
    ~DiagramFiles() override;

    using Answer = std::function<void(bool)>;
    void _saveAs(Answer done = {});
    void _openDiagram();
    void _newDiagram();
    void _confirmDiscardCurrent(Answer done);
    void _saveToFile();
    void _openFromFile();
    void _exportJson();
    void _importJson();
    void _importMermaid();
    void _exportMermaid();
    void _exportDrawio();
    void _importDrawio();
    void _exportSvg();
    void _exportPng();
    void _exportPdf();
    // The Export / Import menu's value to its command.
    void run(const QString &value);

    // The text of the question before the diagram is replaced.
    QString discardText() const;
    // The path with `extension` appended unless it ends with one of `keep` (any case).
    static QString withExtension(const QString &path, const QString &extension, const QStringList &keep);
    void close() { m_closed = true; }
    DiagramFileDialogs &dialogs() { return *m_dialogs; }

private:
    bool alive() const { return !m_closed; }
    void snack(const QString &text, bool error = false) { m_state._snack(text, error); }
    // Asks for a path to save under (the suggested name), then writes what `bytes` makes.
    void saveAs(const QString &title, const QString &suggested, std::function<QString(const QString &)> finalPath,
                std::function<QByteArray()> bytes, std::function<void(const QString &)> saved, std::function<void(const QString &)> failed);
    void loadOutside(const QString &text); // throws AppException; changes nothing then

    DiagramEditorScreenState &m_state;
    std::unique_ptr<DiagramFileDialogs> m_dialogs;
    QPointer<QWidget> m_parent;
    bool m_closed = false;
};
