#pragma once
// Find in files: a side panel that searches every text file under one project folder and
// lists the matching lines grouped by file. The search runs in background workers that get a
// copy of GlobalSearchParams and hand back a GlobalSearchOutcome; the window never blocks.
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QToolButton;
class GlobalSearchResultModel;

// Folder names never walked into, compared exactly with a folder's base name.
const QStringList &globalSearchExcludedDirs();

struct GlobalSearchParams {
    QString rootPath;
    QString query; // as typed, not trimmed
    bool caseSensitive = false;
    bool wholeWord = false;
    bool useRegex = false;
    QStringList extensions; // ".dart", ".php"; empty means every text file
    QStringList excludeDirs = globalSearchExcludedDirs();
    int maxMatchesPerFile = 100;
    int maxFiles = 5000;
};

// `column` and `length` count UTF-16 code units, as the code editor counts offsets.
struct GlobalSearchMatch {
    int line = 0;   // from 1
    int column = 0; // from 0, in the full line
    int length = 0;
    QString lineText; // without its terminator
};

struct GlobalSearchFileResult {
    QString path;
    QList<GlobalSearchMatch> matches;
};

struct GlobalSearchOutcome {
    QList<GlobalSearchFileResult> files; // most matches first
    int searchedFiles = 0;
    bool cancelled = false;
};

namespace GlobalSearch {
// The part of a base name from its last dot on, lower-cased; empty without a dot or when the
// only dot is the first character (".env"). "archive.tar.gz" gives ".gz".
QString extensionOf(const QString &baseName);
bool isBinaryExtension(const QString &ext);
bool isTextExtension(const QString &ext);
// Dockerfile, Makefile.am, LICENSE: the lower-cased part before the first dot is a known name.
bool isKnownTextName(const QString &baseName);
// "dart, .PHP ,js" gives ".dart", ".php", ".js".
QStringList parseExtensionFilter(const QString &text);
// Files larger than this are only searched when their extension says they are text.
inline constexpr qint64 kContentTestMaxBytes = 1048576;
} // namespace GlobalSearch

// Runs the whole search on the calling thread (which walks the tree) plus a pool of reader
// threads. Never throws: a bad pattern, a missing root or unreadable files give fewer or no
// results. Checks `cancel` before every folder entry, every file and every chunk read.
GlobalSearchOutcome runGlobalSearch(const GlobalSearchParams &params, const std::atomic_bool *cancel = nullptr, int threads = 0);
// The same, keeping only the file results.
QList<GlobalSearchFileResult> globalSearchSync(const GlobalSearchParams &params);
// Starts runGlobalSearch on the global thread pool.
QFuture<GlobalSearchOutcome> startGlobalSearch(GlobalSearchParams params, std::shared_ptr<std::atomic_bool> cancel);

class GlobalSearchPanel : public QWidget {
    Q_OBJECT
public:
    using OpenResult = std::function<QFuture<void>(const QString &path, int line, int column, int length)>;

    GlobalSearchPanel(std::optional<QString> rootPath, OpenResult onOpenResult, std::function<void()> onClose, bool isDark,
                      QWidget *parent = nullptr);
    ~GlobalSearchPanel() override;

    // Focuses the query field and selects its whole text.
    void focusInput();

    bool isSearching() const { return m_searching; }
    const QList<GlobalSearchFileResult> &results() const { return m_results; }
    int totalMatches() const;
    QString statusText() const;
    // The path a file row shows: relative to the root, the base name when that is empty.
    QString relativePath(const QString &path) const;
    // Material icon name chosen by the extension of the path.
    static QString fileIcon(const QString &path);
    bool isCollapsed(const QString &path) const { return m_collapsed.contains(path); }
    void toggleCollapsed(const QString &path);

    // Starts a search with the current field texts and options (Enter does the same).
    void runSearch();

Q_SIGNALS:
    void searchFinished();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QToolButton *optionButton(const QString &icon, const QString &tooltip, bool *flag, const QString &objectName);
    void updateOptionButton(QToolButton *button, bool on);
    void updateStatus();
    void activateRow(const QModelIndex &index);

    std::optional<QString> m_rootPath;
    OpenResult m_onOpenResult;
    std::function<void()> m_onClose;
    bool m_isDark;
    QLineEdit *m_query = nullptr;
    QLineEdit *m_filter = nullptr;
    QToolButton *m_matchCase = nullptr;
    QToolButton *m_wholeWord = nullptr;
    QToolButton *m_regex = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_spinner = nullptr;
    QListView *m_list = nullptr;
    GlobalSearchResultModel *m_model = nullptr;
    bool m_caseSensitive = false;
    bool m_wholeWordOn = false;
    bool m_useRegex = false;
    bool m_searching = false;
    bool m_focusedOnce = false;
    QList<GlobalSearchFileResult> m_results;
    QSet<QString> m_collapsed;
    // Only the latest search may fill the list; older runs are told to stop.
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
};
