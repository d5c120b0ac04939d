#pragma once
// The Markdown editor (tool "markdown"): a header with the document's name, counts and actions,
// the formatting toolbar, an optional outline, and the editor (SyntaxCodeEditor), the preview
// (markdown_preview.h) or both with a movable divider and synchronised scrolling.
//
// The document: edits mark it modified, refresh the preview 180 ms and write it back 2 s after
// the last one (an untitled document to the recovery file ".wrenfold_md_recovery.md" in the
// documents folder). Every write goes through DurableFile and records the text generation it
// took: it marks the document clean only when no edit came after it. A write pending when the
// screen goes runs at once. Recent documents: markdown_recent_docs.h.
//
// Keys: Ctrl+B, I, K, 1, 2, 3 and S are the screen's while the focus is inside it (it answers
// the application's filters as a CtrlChordOwner), so the palette and the tab jump are
// Ctrl+Shift+K and Ctrl+Shift+1–9 there, as in a focused terminal.
//
// Links: http, https and mailto go to the browser or mail program; every other target, and one
// that cannot be opened, is copied with a notice.
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/screens/markdown/markdown_editing.h"
#include "presentation/screens/markdown/markdown_recent_docs.h"
#include "presentation/widgets/terminal/terminal_key_rule.h"
#include "presentation/widgets/unsaved_changes.h"

class CodeTextController;
class QLabel;
class QPagedPaintDevice;
class QPushButton;
class QScrollBar;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SyntaxCodeEditor;

namespace mdview {

class MarkdownPreviewPane;

struct MdDocument {
    QString name = QStringLiteral("Untitled.md");
    std::optional<QString> path;
    bool dirty = false;
};

enum class ViewMode { split, editor, preview };

QString starterDocument();

// The export's base name: the document's name without a final .md, .markdown or .txt (any case).
QString exportBaseName(const QString &name);
// The chosen path, with "." + extension appended unless it already ends so (compared in lower case).
QString exportPath(const QString &chosen, const QString &extension);

enum class DiscardChoice { cancel, saveFirst, discard };

// The preview delay and the automatic write's delay after the last edit.
struct Timings {
    int previewMs = 180;
    int autosaveMs = 2000;
};

class ViewModeToggle : public QWidget {
    Q_OBJECT
public:
    explicit ViewModeToggle(QWidget *parent = nullptr);
    void setMode(ViewMode mode);
    QPushButton *segment(ViewMode mode) const;

Q_SIGNALS:
    void changed(ViewMode mode);

private:
    QList<QPair<ViewMode, QPushButton *>> m_segments;
};

} // namespace mdview

class MarkdownViewerScreen : public QWidget, public UnsavedChanges, public CtrlChordOwner {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using Timings = mdview::Timings;
    explicit MarkdownViewerScreen(QWidget *parent = nullptr, Timings timings = Timings());
    ~MarkdownViewerScreen() override;

    // UnsavedChanges
    bool hasUnsavedChanges() const override { return m_doc.dirty; }
    QString unsavedSummary() const override { return m_doc.name; }
    QFuture<bool> saveUnsavedChanges() override { return _save(); }
    void discardUnsavedChanges() override;
    void handOverPendingWork() override;

    // CtrlChordOwner
    bool keepsKey(const QKeyEvent &event) const override;
    bool ownsFocusedDescendants() const override { return true; }

    // The document lifecycle.
    void _newDoc();
    void _openFile();
    void _openRecent(const QString &title, const QString &path);
    QFuture<bool> _save();
    QFuture<bool> _saveAs();
    void _autosave();
    void _checkRecovery();
    static QString _recoveryFile();
    static void _clearRecovery();
    void _refreshRecent();

    // The editing commands, on the editor's value; each is one undoable step.
    void _wrap(const QString &before, const QString &after, const QString &placeholder);
    void _prefixLines(const QString &prefix, bool ordered = false);
    void _insertBlock(const QString &block);
    bool _handleMarkdownEnter();

    // The export sheet and its actions; each action catches its own failures.
    void _showExportMenu();
    void _exportFile(const QString &extension, const QString &content);
    void _exportPdf();
    void _printDoc();
    void _copyHtml();
    // The print dialog's paint request: the document at A4 with the PDF's margins.
    bool printOnto(QPagedPaintDevice *device);
    QPushButton *exportButton() const { return m_exportBtn; }

    void _jumpToHeading(const mdview::Heading &heading);
    void _openLink(const QString &target);
    void setViewMode(mdview::ViewMode mode);
    void setShowOutline(bool show);
    // A drag of the divider by dx pixels.
    void dragSplit(int dx);

    // What tests and the fuzz-free parts read.
    const mdview::MdDocument &document() const { return m_doc; }
    CodeTextController *controller() const { return m_editCtrl; }
    const QString &previewText() const { return m_previewText; }
    const QList<mdview::RecentDoc> &recent() const { return m_recent; }
    bool saving() const { return m_saving; }
    mdview::ViewMode viewMode() const { return m_viewMode; }
    bool showOutline() const { return m_showOutline; }
    qreal splitRatio() const { return m_splitRatio; }
    SyntaxCodeEditor *editor() const;
    mdview::MarkdownPreviewPane *preview() const;
    QScrollBar *editorScroll() const;
    QScrollBar *previewScroll() const;
    QTimer *previewTimer() const { return m_previewDebounce; }
    QTimer *autosaveTimer() const { return m_autosaveTimer; }
    // Runs a pending timer's work now, as its time-out would.
    void runPreviewTimerNow();
    void runAutosaveTimerNow();
    QWidget *header() const { return m_header; }
    QWidget *toolbar() const { return m_toolbar; }
    QWidget *outlinePanel() const { return m_outline; }
    QPushButton *saveButton() const { return m_saveBtn; }
    QPushButton *undoButton() const { return m_undoBtn; }
    QPushButton *redoButton() const { return m_redoBtn; }
    QPushButton *findButton() const { return m_findBtn; }
    QToolButton *openButton() const { return m_openBtn; }
    QLabel *countsLabel() const { return m_counts; }
    QWidget *modifiedMarker() const { return m_marker; }
    // The Open menu's entries now: (label, value).
    QList<QPair<QString, QString>> openMenuEntries() const;
    void chooseOpenEntry(const QString &value);
    int rebuilds() const { return m_rebuilds; }

    // The discard question's answer in place of the dialog (tests); empty restores the dialog.
    static void setDiscardAnswerForTesting(std::function<mdview::DiscardChoice(const QString &body)> answer);

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _onTextChanged();
    void rebuild();
    void rebuildOutline();
    void layoutArea();
    void _syncFromEditor();
    void _syncFromPreview();
    void _snack(const QString &message, bool success = false);
    QWidget *_exportTile(const QString &icon, const QString &title, const QString &description, const QString &name,
                         std::function<void()> action, QWidget *sheet);
    void _confirmDiscard(std::function<void(bool)> then);
    void replaceDocument(const QString &text, mdview::MdDocument doc);
    void applyValue(const std::optional<mdview::EditValue> &value, bool refocus);
    mdview::EditValue currentValue() const;
    bool writeText(const QString &path, QString *error);
    void buildHeader(QVBoxLayout *column);
    void buildToolbar(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    void restyle();
    bool chordIsMine(const QKeyEvent &event) const;
    void runChord(int key);

    Timings m_timings;
    mdview::MdDocument m_doc;
    CodeTextController *m_editCtrl = nullptr;
    QString m_previewText;
    QList<mdview::RecentDoc> m_recent;
    bool m_saving = false;
    mdview::ViewMode m_viewMode = mdview::ViewMode::split;
    bool m_showOutline = false;
    qreal m_splitRatio = 0.5;
    bool m_syncingScroll = false;
    bool m_previewStale = false;
    bool m_recoveryChecked = false;
    bool m_replacing = false;
    quint64 m_generation = 0;
    int m_rebuilds = 0;
    QTimer *m_previewDebounce = nullptr;
    QTimer *m_autosaveTimer = nullptr;

    QWidget *m_header = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_name = nullptr;
    QWidget *m_marker = nullptr;
    QLabel *m_counts = nullptr;
    QPushButton *m_undoBtn = nullptr;
    QPushButton *m_redoBtn = nullptr;
    QPushButton *m_outlineBtn = nullptr;
    QPushButton *m_findBtn = nullptr;
    mdview::ViewModeToggle *m_toggle = nullptr;
    QPushButton *m_newBtn = nullptr;
    QToolButton *m_openBtn = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QPushButton *m_exportBtn = nullptr;
    QWidget *m_toolbar = nullptr;
    QWidget *m_outline = nullptr;
    QVBoxLayout *m_outlineList = nullptr;
    QWidget *m_area = nullptr;
    SyntaxCodeEditor *m_editor = nullptr;
    QWidget *m_handle = nullptr;
    mdview::MarkdownPreviewPane *m_preview = nullptr;
    bool m_builtDark = false;
};
