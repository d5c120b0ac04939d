#pragma once
// The notes page editor for one page: a title field, one row per block (a styled text field for
// the text kinds), the click-to-add strip, the toolbar with the save status, and the slash
// command menu. It keeps a working copy of the page and hands it back through `onSave`: 800 ms
// after the last change, at once on Ctrl+S or the Save button, when the application stops being
// active, and a last time when the editor is destroyed. Only save-now hands over a page that
// equals what this editor last handed over (or opened): viewing a page never rewrites it.
// Every block has its controller and focus handle from the start; rows are widgets bound to
// them and may be rebuilt at any time. The notes screen creates one editor per selected page.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/note.h"
#include "domain/services/db/session_pool.h"
#include "domain/services/notes/notes_ai_service.h"
#include "domain/services/notes/notes_storage_service.h"
#include "presentation/screens/notes/block_commands.h"
#include "presentation/screens/notes/block_focus_node.h"
#include "presentation/screens/notes/page_header.h"
#include "presentation/widgets/unsaved_changes.h"

class BlockRow;
class BlockTextField;
class MarkdownEditingController;
class NotesProvider;
class OptionalTextNotifier;
class OverlayPanel;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTextEdit;
class QToolButton;
class QVBoxLayout;

class BlockPageEditor : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    using SaveCallback = std::function<QFuture<void>(const QString &title, const QList<NoteBlock> &blocks,
                                                     const QString &icon, const std::optional<QString> &cover, bool coverSet)>;
    using OpenPageCallback = std::function<void(const QString &pageId)>;

    // `provider` may be null (no notes store: sub-page titles read "Sub-page"); `timers` replace
    // the event loop's timers in tests.
    BlockPageEditor(Note note, SaveCallback onSave, OpenPageCallback onOpenPage, OptionalTextNotifier *renameSignal,
                    NotesProvider *provider, std::shared_ptr<PoolTimerSource> timers = {}, QWidget *parent = nullptr);
    ~BlockPageEditor() override;

    // --- state ---
    const QList<NoteBlock> &blocks() const { return _blocks; }
    MarkdownEditingController *controllerFor(const QString &id) const { return _controllers.value(id); }
    BlockFocusNode *focusNodeFor(const QString &id) const { return _focusNodes.value(id); }
    PageTitleField *titleField() const { return _titleController; }
    QToolButton *iconButton() const { return m_iconButton; }
    QWidget *headerBox() const { return m_headerBox; }
    // The cover band, or null when the page has no cover.
    CoverBand *coverBand() const;
    QPushButton *addCoverButton() const;
    const std::optional<QString> &cover() const { return _cover; }
    const QString &icon() const { return _icon; }
    bool isSaving() const { return _saving; }
    bool isSaved() const { return _saved; }
    // The last write of this page did not land (the header says so until one does).
    bool saveFailed() const { return _saveFailed; }

    // A page whose write failed, or whose pending write the store is refusing, holds unsaved
    // work; a debounced edit alone does not (handOverPendingWork, called by the window's close,
    // and the destructor hand it over).
    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;
    void handOverPendingWork() override;
    const std::optional<QString> &slashBlockId() const { return _slashBlockId; }
    const std::optional<QString> &slashQuery() const { return _slashQuery; }
    int slashIndex() const { return _slashIndex; }
    const std::optional<QString> &hoveredBlockId() const { return _hoveredBlockId; }
    QPushButton *saveButton() const { return m_saveButton; }
    QLabel *statusLabel() const { return m_statusText; }
    QFrame *commandMenu() const { return m_menu; }
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *clickToAddArea() const { return m_clickToAdd; }
    QWidget *rowFor(const QString &id) const;
    // The text field of a block's row, null when the kind shows none.
    QTextEdit *fieldFor(const QString &id) const;
    // The leading number of a numbered block ("3."), empty for other kinds.
    QString numberLabelOf(const QString &id) const;

    // --- operations ---
    void _ensureController(const NoteBlock &block);
    void _onBlockContentChanged(const QString &id);
    void _scheduleSave();
    QFuture<void> _performSave(bool force = false);
    QFuture<void> _saveNow();
    void _onApplicationStateChanged(Qt::ApplicationState state);
    void _onTitleChanged();
    void _onRenameSignal();
    void _syncControllers();
    Note _snapshotNote();
    QString _titleResolver(const QString &pageId) const;

    bool _handleBlockKey(const QString &id, QKeyEvent *event);
    void _onEnterPressed(const QString &id, const QString &tail);
    void _mergeWithPrevious(const QString &id);
    void _changeIndent(const QString &id, int delta);
    void _focusNextBlock(const QString &id);
    void _focusPreviousBlock(const QString &id);

    void _applyFormat(const QString &id, const QString &open, const QString &close);
    QMenu *_formatContextMenu(QTextEdit *field, const QString &id);
    std::optional<QString> _linkUrlAtSelection(const QString &id) const;
    QFuture<void> _insertLink(const QString &id);
    static void _launchNoteUrl(const QString &address);

    QList<BlockCommand> _allCommandsFlat() const;
    void _closeMenu(bool resetIndex);
    void _selectCommandItem(const QString &id);
    void _runCommand(const QString &id, const BlockCommand &command);
    void _changeBlockType(const QString &id, BlockType type);
    void _addBlockAfter(const QString &id, const QString &content = {});
    QFuture<void> _insertBookmark(const QString &id);
    QFuture<void> _insertSubpage(const QString &id);
    QFuture<void> _insertImageBlock(const QString &id);
    void _addFromClickArea();

    void _toggleTodo(const QString &id);
    QMenu *_buildHandleMenu(const QString &id);
    void _onHandleMenuChosen(const QString &id, const QString &value);
    void _onReorder(int oldIndex, int newIndex);
    void _deleteBlock(const QString &id);
    void _scrollToBlock(const QString &id);
    QWidget *_blockKey(const QString &id);
    void _setHovered(const std::optional<QString> &id);
    void _openPage(const QString &pageId);

    // --- page header ---
    QWidget *_buildCover();
    void _buildPageHeader();
    OverlayPanel *_showCoverPicker();
    OverlayPanel *_showIconPicker();
    QFuture<void> _uploadCoverImage();

    // The block's number by the indent-aware walk upwards.
    int _numberOf(int index) const;

    // --- rich blocks ---
    // The view a block's row shows (a NoteTableBlock, NoteCodeBlock, ...), null for text kinds.
    QWidget *viewFor(const QString &id) const;
    void _setBlockData(const QString &id, const QString &data);
    void _setBlockLanguage(const QString &id, const QString &language);
    // The editor's field on a block's controller and focus node.
    QTextEdit *_makeField(const QString &id, QWidget *parent, bool blockKeys);
    // The fields inside `w` let go of the controllers' documents (before `w` is deleted).
    static void _releaseFields(QWidget *w);
    OverlayPanel *_showCalloutIconPicker(const QString &id);
    void _pickCalloutIcon(const QString &id, const QString &icon);

    // --- exports ---
    QFuture<void> _exportMarkdown();
    QFuture<void> _exportPdf();

    // --- AI ---
    OverlayPanel *_showAiMenu();
    OverlayPanel *_promptCustomAi();
    QFuture<void> _runAiAction(NoteAiAction action, const QString &label, const std::optional<QString> &custom = std::nullopt);
    QFuture<void> _runExtractActionItems();
    void _showAiLoading(const QString &label);
    void _closeAiLoading();
    OverlayPanel *_showAiResult(const QString &label, const QString &answer);
    QList<NoteBlock> _markdownToBlocks(const QString &markdown) const;
    void _appendBlocks(const QList<NoteBlock> &blocks);
    bool aiLoading() const { return _aiLoading; }
    OverlayPanel *aiLoadingDialog() const;
    QToolButton *exportButton() const { return m_exportButton; }
    QPushButton *aiButton() const { return m_aiButton; }

Q_SIGNALS:
    // After every rebuild of the rows or the menu (tests wait on it).
    void rebuilt();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _rebuild();
    void _refreshStatus();
    void _refreshCommandMenu();
    void _placeCommandMenu();
    void _after(int ms, std::function<void()> fn);
    void _cancelSaveTimer();
    int _indexOf(const QString &id) const;
    void _removeBlockAt(int index);
    QByteArray _serialise(const QString &title) const;
    void _showMessage(const QString &text, bool error);
    // A plain snack bar (exports and AI messages).
    void _snack(const QString &text, bool error = false);
    QWidget *_buildBlockContent(BlockRow *row, const NoteBlock &block, int index);
    BlockTextField *_buildTextField(const NoteBlock &block, QWidget *parent);

    Note m_note;
    SaveCallback m_onSave;
    OpenPageCallback m_onOpenPage;
    QPointer<OptionalTextNotifier> m_renameSignal;
    std::shared_ptr<PoolTimerSource> m_timers;

    NotesStorageService _storage;
    QString _title;
    QString _icon;
    std::optional<QString> _cover;
    QList<NoteBlock> _blocks;
    QHash<QString, MarkdownEditingController *> _controllers;
    QHash<QString, BlockFocusNode *> _focusNodes;
    QHash<QString, QPointer<QWidget>> _blockKeys;
    std::optional<PoolTimerSource::Handle> _saveTimer;
    bool _saving = false;
    bool _saved = true;
    bool _saveFailed = false;
    int m_discards = 0;     // bumped by discardUnsavedChanges
    int m_droppedSaves = 0; // writes under way when the work was discarded
    std::optional<QString> _slashBlockId;
    std::optional<QString> _slashQuery;
    int _slashIndex = 0;
    QPointer<NotesProvider> _notesProvider;
    std::optional<QString> _hoveredBlockId;
    PageTitleField *_titleController = nullptr;
    QScrollArea *_scrollController = nullptr;
    bool _aiLoading = false;
    QPointer<OverlayPanel> m_aiLoadingPanel;
    QToolButton *m_exportButton = nullptr;
    QPushButton *m_aiButton = nullptr;

    QByteArray m_lastHanded;
    int m_runningSaves = 0;
    QSet<PoolTimerSource::Handle> m_pending;
    bool m_disposed = false;
    bool m_dark = false;

    QWidget *m_coverSlot = nullptr;
    QWidget *m_coverContent = nullptr;
    QString m_coverSignature;
    QWidget *m_headerBox = nullptr;
    QToolButton *m_iconButton = nullptr;
    QPointer<OverlayPanel> m_coverSheet;
    QPointer<OverlayPanel> m_iconSheet;
    bool m_wide = true;
    // Rows exist for the first m_rowLimit blocks; more are made as the page scrolls.
    static constexpr int kRowBatch = 60;
    int m_rowLimit = kRowBatch;
    int m_lastBlockCount = -1;
    QString m_toggledTodo;

    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QWidget *m_clickToAdd = nullptr;
    QHash<QString, BlockRow *> m_rows;
    QList<QString> m_rowOrder;
    QWidget *m_toolbar = nullptr;
    QWidget *m_badge = nullptr;
    QLabel *m_statusIcon = nullptr;
    QLabel *m_statusText = nullptr;
    QPushButton *m_saveButton = nullptr;
    QFrame *m_menu = nullptr;
};
