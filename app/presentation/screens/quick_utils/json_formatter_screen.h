#pragma once
// The JSON formatter: raw input on one side, the document written out again (Beautify or
// Minify, utils/json_text) or the reader's error on the other, side by side above 700 pixels
// and stacked at 700 and below. Its app bar (kept when embedded in the hub, then without a
// back button) opens the saved snippets (domain/services/quick_utils/saved_json), stored under
// "json_formatter_saved_v1" through StoredList: a stored text that does not read loads an
// empty list and is kept under the backup key before anything is written.
//
// Formatting runs on every change; an input above 1 MiB is formatted on a pool thread 150 ms
// after the last keystroke, the newest run winning.
//
// The save, rename and delete questions go through JsonFormatterDialogs, so tests can answer
// them. Typed work: an input that is not the content of a saved snippet; keeping it saves it
// under the proposed name.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/services/quick_utils/saved_json.h"
#include "presentation/widgets/unsaved_changes.h"
#include "utils/json_text.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTimer;
class QBoxLayout;
class QFrame;
class QVBoxLayout;
class _FilterChip;
template <typename T> class StoredList;

namespace QuickUtils {

class JsonFormatterDialogs {
public:
    virtual ~JsonFormatterDialogs() = default;
    // A name field filled with `initial`; done gets the trimmed text, or nullopt on cancel.
    virtual void askName(QWidget *parent, const QString &title, const QString &text, const QString &initial,
                         std::function<void(std::optional<QString>)> done) = 0;
    // The delete question for a snippet; done gets true only for Delete.
    virtual void confirmDelete(QWidget *parent, const QString &name, std::function<void(bool)> done) = 0;
};
std::unique_ptr<JsonFormatterDialogs> makeJsonFormatterDialogs();

class JsonFormatterScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit JsonFormatterScreen(bool embedded, QWidget *parent = nullptr,
                                 std::unique_ptr<JsonFormatterDialogs> dialogs = makeJsonFormatterDialogs());
    ~JsonFormatterScreen() override;

    static constexpr qsizetype kWorkerFrom = 1024 * 1024;
    static constexpr int kWorkerDelayMs = 150;
    static constexpr int kSideBySideAbove = 700;

    bool embedded() const { return m_embedded; }
    QString output() const { return m_output; }
    QString errorText() const { return m_error; }
    bool minify() const { return m_minify; }
    bool loading() const { return m_loading; }
    bool sideBySide() const { return m_sideBySide; }
    const QList<SavedJson> &saved() const { return m_saved; }
    // The clock of new and renamed snippets (tests fix it).
    void setClock(std::function<qint64()> nowUs) { m_now = std::move(nowUs); }

    void setMode(bool minify); // a chip: also when already selected
    void _formatJson();
    void _pasteFromClipboard();
    void clearInput();
    void copyOutput();
    void loadSnippet(const SavedJson &snippet);
    void _openSaveDialog();
    void _openSavedListDialog();
    void doRename(const SavedJson &snippet);
    void doDelete(const SavedJson &snippet);
    QString _formatTime(qint64 thenUs) const;

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();
    void savedChanged(); // the list was loaded or changed
    void formatted();    // a formatting run ended

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _loadSaved();
    QFuture<void> _persistSaved();
    void saveSnippet(const QString &name, const QString &content);
    void applyLayout();
    void rebuild();
    void rebuildSavedList();
    void showResult(const JsonText::Formatted &f);

    bool m_embedded;
    std::unique_ptr<JsonFormatterDialogs> m_dialogs;
    std::unique_ptr<StoredList<SavedJson>> m_store;
    std::function<qint64()> m_now;
    QString m_output;
    QString m_error;
    bool m_minify = false;
    bool m_loading = true;
    bool m_sideBySide = true;
    QList<SavedJson> m_saved;
    QString m_discardedInput;
    quint64 m_formatRun = 0;

    QPlainTextEdit *m_input = nullptr;
    QTimer *m_workerDelay = nullptr;
    QPushButton *m_listButton = nullptr;
    QLabel *m_listBadge = nullptr;
    QBoxLayout *m_body = nullptr;
    QFrame *m_line = nullptr;
    _FilterChip *m_beautify = nullptr;
    _FilterChip *m_minifyChip = nullptr;
    QStackedWidget *m_outputStack = nullptr;
    QPlainTextEdit *m_outputText = nullptr;
    QLabel *m_errorBody = nullptr;
    QWidget *m_listDialog = nullptr;
    QVBoxLayout *m_listRows = nullptr;
    QLabel *m_listTitle = nullptr;
};

} // namespace QuickUtils
