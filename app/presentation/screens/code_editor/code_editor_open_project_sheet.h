#pragma once
// The open-project sheet: a bottom sheet that only chooses what the workspace opens as a project
// and closes with one result string (code_editor_open_rules.h) or nothing; the workspace carries
// the result out and tests whether a path exists.
//
//   OpenProjectSheet::show(this, dark, recentLocal, getSshProfiles())
//       .then(this, [](std::optional<QString> result) { ... });
//
// Local tab: the folder chooser (FilePicker::chooseFolder; one at a time), the path field (Open
// and Enter give its text trimmed, a blank does nothing), the selected-folder card of the
// field's text as it stood when the tab was last rebuilt (opening and after a pick), and the
// first 6 recent folders. SSH Server tab: the search over alias, host and user with its clear
// icon and count line, and one ServerTile per match, which gives the profile's index in the full
// list.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/screens/code_editor/code_editor_open_rules.h"
#include "presentation/widgets/overlay_panel.h"

class ActionBtn;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// One saved server: its icon, title and "user@host : port", and the open-file and open-folder
// buttons.
class ServerTile : public QWidget {
    Q_OBJECT
public:
    ServerTile(const CodeEditorOpen::ServerShown &shown, bool isDark, std::function<void()> onOpenFile,
               std::function<void()> onOpenFolder, QWidget *parent = nullptr);
    QString title() const;
    QString line() const;
    ActionBtn *openFileButton() const { return m_openFile; }
    ActionBtn *openFolderButton() const { return m_openFolder; }

private:
    QLabel *m_title;
    QLabel *m_line;
    ActionBtn *m_openFile;
    ActionBtn *m_openFolder;
};

class OpenProjectSheet : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr int kPageHeight = 380;

    // The result, or none when the sheet is closed without one.
    static QFuture<std::optional<QString>> show(QWidget *host, bool isDark, const QStringList &recentLocal,
                                                const QList<ConnectionProfile> &profiles);
    ~OpenProjectSheet() override;

    // The state as the sheet shows it.
    QTabBar *tabs() const { return m_tabs; }
    QLineEdit *pathField() const { return m_pathField; }
    // Null without profiles.
    QLineEdit *searchField() const { return m_searchField; }
    QAction *clearSearchAction() const { return m_clearSearch; }
    bool isPicking() const { return m_picking; }
    // The card's path; empty while it is hidden.
    QString selectedFolder() const;
    QStringList recentRows() const;
    QList<ServerTile *> tiles() const;
    // The count line and the no-match text; empty while hidden.
    QString countLine() const;
    QString noMatchText() const;

    // What the controls do.
    void pickFolder();
    void openTypedPath(); // Open, Open This and Enter in the path field
    void clearSearch();

protected:
    bool event(QEvent *event) override;

private:
    OpenProjectSheet(QWidget *host, bool isDark, QStringList recentLocal, QList<ConnectionProfile> profiles);
    void finish(std::optional<QString> result);
    void settle(std::optional<QString> result);
    void buildFrame();
    QWidget *buildLocalTab(QWidget *parent);
    QWidget *buildServerTab(QWidget *parent);
    // The selected-folder card and the picking state of the folder box.
    void rebuildLocal();
    void rebuildServers();

    bool m_dark;
    const QStringList m_recent;
    const QList<ConnectionProfile> m_profiles;
    std::shared_ptr<QPromise<std::optional<QString>>> m_promise;
    bool m_finished = false;
    bool m_picking = false;

    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_folderBox = nullptr;
    QWidget *m_folderIcon = nullptr;
    QWidget *m_folderSpinner = nullptr;
    QLabel *m_folderTitle = nullptr;
    QLineEdit *m_pathField = nullptr;
    QWidget *m_selectedCard = nullptr;
    QLabel *m_selectedName = nullptr;
    QLabel *m_selectedPath = nullptr;
    QWidget *m_recentBox = nullptr;
    QLineEdit *m_searchField = nullptr;
    QAction *m_clearSearch = nullptr;
    QLabel *m_countLine = nullptr;
    QVBoxLayout *m_serverRows = nullptr;
    QScrollArea *m_serverList = nullptr;
    QLabel *m_noMatch = nullptr;
};
