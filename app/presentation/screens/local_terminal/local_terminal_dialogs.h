#pragma once
// The local terminal's dialogs, each an OverlayPanel whose future gives the answer once it
// closes (none for Cancel, Escape or a click outside):
//   - the split picker (object name "ltermSplitPicker"): the side of a new pane and, when SSH
//     targets exist, a local shell or an SSH session; arrows pick at once, Enter picks the
//     highlighted side;
//   - the SSH target picker ("ltermSshPicker"): a search over the pick list's labels and
//     subtitles and green cards;
//   - the text prompt ("ltermPrompt"): one field, Enter or OK answer with its text;
//   - the restore dialog ("ltermRestoreDialog"): "newtab", "current" or "all", with the layout's
//     start-up commands listed so nothing is typed unseen.
#include <QFuture>
#include <QList>
#include <QPromise>
#include <QString>
#include <memory>
#include <optional>

#include "domain/services/local_terminal/saved_layout.h"
#include "domain/services/local_terminal/split_tree.h"
#include "domain/services/local_terminal/ssh_pick.h"
#include "presentation/widgets/overlay_panel.h"

class QPushButton;

namespace lterm {

// Answers a dialog's promise once: the first of a pick and the panel's closing wins.
template <typename T> struct DialogAnswer {
    std::shared_ptr<QPromise<std::optional<T>>> promise = std::make_shared<QPromise<std::optional<T>>>();
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    DialogAnswer() { promise->start(); }
    void operator()(std::optional<T> value) const {
        if (*done) return;
        *done = true;
        promise->addResult(std::move(value));
        promise->finish();
    }
};

// Resolves a future-returning chain's promise once.
struct Done {
    std::shared_ptr<QPromise<void>> promise = std::make_shared<QPromise<void>>();
    Done() { promise->start(); }
    void operator()() const {
        if (promise->future().isFinished()) return;
        promise->finish();
    }
    QFuture<void> future() const { return promise->future(); }
};

struct SplitChoice {
    Dir dir;
    bool ssh = false;
};

class SplitPickerDialog : public OverlayPanel {
    Q_OBJECT
public:
    SplitPickerDialog(QWidget *host, Dir initial, bool allowSsh);
    static QFuture<std::optional<SplitChoice>> ask(QWidget *host, Dir initial, bool allowSsh);

    Dir dir() const { return m_dir; }
    bool ssh() const { return m_ssh; }
    void setSsh(bool ssh);
    void pick(Dir dir);
    QPushButton *dirButton(Dir dir) const;

signals:
    void picked(lterm::SplitChoice choice);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void restyle();
    Dir m_dir;
    bool m_ssh = false;
    bool m_allowSsh;
    QPushButton *m_buttons[4] = {};
    QPushButton *m_local = nullptr;
    QPushButton *m_sshChip = nullptr;
};

class SshTargetPicker : public OverlayPanel {
    Q_OBJECT
public:
    SshTargetPicker(QWidget *host, QList<SshPick> picks);
    static QFuture<std::optional<SshPick>> ask(QWidget *host, QList<SshPick> picks);

    void setQuery(const QString &query);
    // The cards shown now, by key.
    QStringList shownKeys() const;
    void choose(const QString &key);

signals:
    void chosen(const lterm::SshPick &pick);

private:
    void rebuildList();
    QList<SshPick> m_picks;
    QString m_query;
    class QLineEdit *m_search = nullptr;
    class QVBoxLayout *m_list = nullptr;
    class QLabel *m_none = nullptr;
    QWidget *m_scroll = nullptr;
    QStringList m_shown;
};

// Yields the field's text for Enter or OK, none for Cancel or any other close.
QFuture<std::optional<QString>> promptText(QWidget *host, const QString &hint, const QString &initial, const QString &title);

// The restore dialog's text pieces.
QString restoreBody(const SavedLayout &layout);
QString restoreExplanation(const QString &value, const SavedLayout &layout, const QString &activeTabName, int openTabs);
// The non-empty start-up commands of a layout's tabs, depth first.
QStringList layoutCommands(const SavedLayout &layout);
QFuture<std::optional<QString>> askRestore(QWidget *host, const SavedLayout &layout, const QString &activeTabName, int openTabs);

} // namespace lterm
