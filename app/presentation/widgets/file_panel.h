#pragma once
// One folder of any entry source as a panel: a header row, the path bar (back, path field,
// hint, selection bar), a busy line, and the painted rows with the selection, focus mark and
// type-ahead; an empty page when the folder has nothing. The SFTP manager's local and remote
// slots are FilePanels over LocalEntrySource and RemoteEntrySource.
//
//   class DiskPanel : public FilePanel {
//   public:
//       DiskPanel(QWidget *parent) : FilePanel(std::make_shared<LocalEntrySource>(), look(), parent) {
//           headerRow()->addWidget(Kit::label("Disk", ...), 1); // the title and buttons
//           setEmptyPage(Kit::label("Nothing here", ...));
//           restartAt("/home/me"); // the first folder of the history, listed
//       }
//       void listingFailed(std::exception_ptr e) override { showError(exceptionText(e)); }
//   };
//
// Ownership: the panel shares its source; the subclass owns what it adds to headerRow(),
// pathRow() and selectionRow() (children of the panel). The panel keeps the listing, the
// history of folders and the selection; the subclass does what a row means (navigateTo, the
// row menu, drags in and out) through the virtuals below.
//
// Threading: GUI thread only. loadDirectory() continues on this widget, so an answer that comes
// after the panel has gone changes nothing; of listings that overlap the newest decides what is
// shown, an older one that ends later is dropped (its future still finishes). A finished
// listing (a local disk) is taken at once, before loadDirectory returns.
//
// Look: every size, colour and text the rows and bars differ in between screens; the defaults
// are the local slot's.
#include <QColor>
#include <QElapsedTimer>
#include <QFuture>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

#include "presentation/widgets/file_panel_model.h"

class QEvent;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class FilePanelRows;

class FilePanel : public QWidget {
    Q_OBJECT
public:
    struct Look {
        // Rows.
        int rowHeight = 36;
        QColor accent;             // the selection's ink and tint
        qreal selectedFill = 0.12; // the tint's opacity
        int iconLeft = 12;         // the icon's left edge, from the row's
        int nameLeft = 40;
        int nameSize = 12;                // pixels
        int rightMargin = 12;             // right of the last column
        bool dateColumn = false;          // a 100-pixel date column right of the 70-pixel size column
        bool inkSizeWhenSelected = false; // the size and date in the accent on a selected row
        bool focusTintsFileIcon = true;   // a focused file's icon in the primary colour
        bool openMarkWhenSelected = true; // a selected folder keeps a mark after its name: folder_open
        qreal chevronOpacity = 0.5;
        std::function<QString(const QString &name)> fileIcon; // none: "description"
        bool parentRow = false;                               // a ".." row first away from the root (a click goes up)
        QColor parentHoverInk;                                // the ".." row while a drop would move up
        QString parentDropText;                               // after ".." while a drop would move up
        FilePanelModel::SortOrder order = FilePanelModel::SortOrder::hiddenLastCaseless;
        bool selectByPath = true;     // selection keys: paths, else names
        bool clearOnNavigate = false; // entering, leaving or typing a folder clears the selection
        // Bars.
        QColor dot;  // the header's status dot
        QColor busy; // the busy line
        QString selectIcon = QStringLiteral("check_box");
        QString hint; // the path bar's hint while nothing is selected
        QString clearSelectionTip;
        QStringList columns; // name, size and date heads above the rows; empty: none
        // Object names (tests find the parts by them); empty: none.
        QString backName, pathName, hintName, selectBarName, selectCountName, listName;
    };

    FilePanel(std::shared_ptr<FileEntrySource> source, Look look, QWidget *parent = nullptr);
    ~FilePanel() override;

    // State as the panel shows it.
    const std::shared_ptr<FileEntrySource> &source() const { return m_source; }
    const QString &currentPath() const { return m_currentPath; }
    const QStringList &history() const { return m_history; }
    const QList<FileEntry> &entries() const { return m_entries; }
    bool isLoading() const { return m_loading; }
    const FilePanelModel::Selection &selection() const { return m_selection; }
    QString pathFieldText() const;
    QListView *listView() const { return m_view; }
    const Look &look() const { return m_look; }
    // The notices the panel showed last (tests).
    const QString &lastError() const { return m_lastError; }
    const QString &lastNotice() const { return m_lastNotice; }
    // The folder a drop would go into (painted as a target), and the ".." row's drop mark.
    const QString &dropFolder() const { return m_dropFolder; }
    bool parentDropHover() const { return m_parentDropHover; }
    bool parentRowShown() const;

    // Navigation; each future ends when the panel has shown the outcome.
    QFuture<void> loadDirectory(const QString &path);
    virtual void navigateTo(const FileEntry &entry); // a folder opens; anything else: nothing
    void navigateUp();
    void submitPath(const QString &text);
    // Pointer and keys on rows (index into the entries).
    void clickRow(int index, Qt::KeyboardModifiers modifiers);
    void doubleClickRow(int index);
    void selectAll();
    void clearSelection();
    void typeAhead(QChar c);
    void setTypeAheadClock(std::function<qint64()> clock) { m_clock = std::move(clock); }

protected:
    // The parts a subclass fills: the header after its dot, the path bar's slot after the back
    // button, the selection bar before its clear button.
    QHBoxLayout *headerRow() const { return m_headerRow; }
    QWidget *header() const { return m_header; }
    QHBoxLayout *pathRow() const { return m_pathRow; }
    QHBoxLayout *selectionRow() const { return m_selectRow; }
    QLineEdit *pathField() const { return m_pathField; }
    QStackedWidget *area() const { return m_area; }
    void setEmptyPage(QWidget *page); // shown when the folder has no entries

    // History: a folder entered (added), or a new first folder; assumeShown makes it the
    // current path before its listing ends (a failed listing then keeps it).
    void openFolder(const QString &path);
    void restartAt(const QString &path, bool assumeShown = false);
    void refreshView();
    void setLoading(bool loading); // the busy line, e.g. while a paste runs
    void showError(const QString &message);
    void showNotice(const QString &message, const QColor &color);
    void setLastNotice(const QString &message) { m_lastNotice = message; } // a notice shown otherwise
    // The entry index under a viewport point, -1 for none; *parentRow tells the ".." row.
    int entryIndexAt(const QPoint &viewportPos, bool *parentRow = nullptr) const;
    void setDropTarget(const QString &folder, bool parentHover);
    // A tag to drag, in the given style sheet.
    static QPixmap dragTag(const QString &text, const QString &styleSheet);
    // The dialog that asks for a new entry's name; `accepted` gets the text as typed, after the
    // dialog closed (on Create or Return).
    struct NameDialog {
        QSize size;
        QString title, label, placeholder;
        QString note; // under the field; empty: none
        QColor noteColor;
        QColor accent;      // the Create button
        QString createIcon; // empty: none
        QString cancelText, createText;
        QString fieldName; // object name of the field; empty: none
        bool createIsDefault = false;
    };
    void askName(const NameDialog &dialog, std::function<void(const QString &)> accepted);

    // What a subclass decides.
    virtual void listingFailed(std::exception_ptr error) = 0;
    virtual void rowMenu(int index) { (void)index; }
    virtual void startDrag(int index) { (void)index; }
    // Drag enter, move, leave and drop on the list, its viewport or the empty page.
    virtual bool dragEvent(QEvent *event, bool onViewport) {
        (void)event;
        (void)onViewport;
        return false;
    }
    virtual void refreshed() {} // after every refresh of the bars

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildHeader();
    void buildPathBar();
    void buildArea();
    bool handleKey(QKeyEvent *event);
    QString keyOf(const FileEntry &e) const { return m_look.selectByPath ? e.path : e.name; }

    std::shared_ptr<FileEntrySource> m_source;
    Look m_look;
    QString m_currentPath;
    QStringList m_history;
    QList<FileEntry> m_entries;
    bool m_loading = false;
    quint64 m_listing = 0; // the newest listing's number
    FilePanelModel::Selection m_selection;
    FilePanelModel::TypeAhead m_typeAhead;
    std::function<qint64()> m_clock;
    QElapsedTimer m_elapsed;
    QString m_dropFolder;
    bool m_parentDropHover = false;
    QPoint m_pressPos;
    int m_pressIndex = -1;
    QString m_lastError, m_lastNotice;

    QWidget *m_header = nullptr;
    QHBoxLayout *m_headerRow = nullptr;
    QHBoxLayout *m_pathRow = nullptr;
    QHBoxLayout *m_selectRow = nullptr;
    QPushButton *m_back = nullptr;
    QLineEdit *m_pathField = nullptr;
    QWidget *m_hint = nullptr;
    QWidget *m_selectBar = nullptr;
    QLabel *m_selectCount = nullptr;
    QWidget *m_progress = nullptr;
    QStackedWidget *m_area = nullptr;
    QListView *m_view = nullptr;
    FilePanelRows *m_rows = nullptr;
};
