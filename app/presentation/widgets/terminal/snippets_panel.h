#pragma once
// The terminals' snippets panel (the SSH terminal and the local terminal): a bottom sheet in
// which the user searches the snippet library, opens and closes its categories, adds, edits
// and deletes snippets (each change saves the whole library) and picks one. Picking closes the
// sheet with the snippet's command as stored, placeholders included; the caller fills them in
// with showVariablePromptDialog and applySnippetVars and sends the text itself.
//
//   showSnippetsSheet(this, primary).then(this, [this](std::optional<QString> command) {
//       if (!command) return;
//       const QStringList names = extractSnippetVars(*command);
//       ... showVariablePromptDialog(this, names) ... applySnippetVars(*command, values) ...
//   });
#include <QColor>
#include <QFuture>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/ssh_snippet.h"
#include "domain/services/ssh/ssh_snippet_vars.h"
#include "presentation/widgets/overlay_panel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The chosen command, or none when the sheet is dismissed.
QFuture<std::optional<QString>> showSnippetsSheet(QWidget *host, const QColor &accent);
// Stores an edited snippet; true once it landed.
using SnippetWrite = std::function<QFuture<bool>(const SshSnippet &snippet)>;
// A new snippet (trimmed title, command and category), or none on Cancel. With a `write`, Save
// awaits it and the card stays open with the fields when it fails; a window close asks about the
// fields while they differ from what the card opened with.
QFuture<std::optional<SshSnippet>> showSnippetEditDialog(QWidget *host, const std::optional<SshSnippet> &existing,
                                                         SnippetWrite write = {});
// Each name with its value as typed (empty values allowed), in the names' order; none on Cancel.
QFuture<std::optional<SnippetVarValues>> showVariablePromptDialog(QWidget *host, const QStringList &names);
// The Material icon of a group, by its lower-cased name ("folder" for any other).
QString snippetCategoryIcon(const QString &groupName);

class SnippetsPanel : public OverlayPanel {
    Q_OBJECT
public:
    static constexpr qreal kHeight = 0.78;

    struct Group {
        QString name;             // trimmed category, "Other" when empty
        QList<qsizetype> members; // positions in the whole library, in library order
    };
    // Positions of the snippets whose title, command or category (lower-cased) holds the
    // trimmed, lower-cased query; all of them for an empty query.
    static QList<qsizetype> filtered(const QList<SshSnippet> &library, const QString &query);
    // By trimmed category, in the order of each group's first snippet.
    static QList<Group> grouped(const QList<SshSnippet> &library, const QList<qsizetype> &positions);

    SnippetsPanel(QWidget *host, const QColor &accent);
    ~SnippetsPanel() override; // a panel deleted with its window answers none
    QFuture<std::optional<QString>> result() const;

    bool isLoading() const { return m_loading; }
    const QList<SshSnippet> &library() const { return m_library; }
    const QSet<QString> &expanded() const { return m_expanded; }
    QLineEdit *searchField() const { return m_search; }

    // The actions of the header and the rows, as the buttons call them.
    void toggleGroup(const QString &name);
    void toggleAll();
    QFuture<void> addSnippet();
    QFuture<void> editSnippet(qsizetype position);
    void deleteSnippet(qsizetype position);
    void pick(qsizetype position);

Q_SIGNALS:
    void rebuilt(); // after every redraw of the list

private:
    void rebuild();
    void persist();
    // Saves `next` as the library and shows it once the store took it; a failure keeps the shown
    // library and says why.
    QFuture<bool> commit(const QList<SshSnippet> &next);
    bool allShownExpanded(const QList<Group> &groups) const;
    QWidget *groupHeader(const Group &group, bool open, QWidget *parent);
    QWidget *snippetRow(qsizetype position, QWidget *parent);
    void answer(std::optional<QString> command);

    QColor m_accent;
    std::shared_ptr<QPromise<std::optional<QString>>> m_promise;
    bool m_answered = false;
    bool m_loading = true;
    QString m_loadError;
    QList<SshSnippet> m_library;
    QSet<QString> m_expanded;
    QLineEdit *m_search;
    QLabel *m_count;
    QPushButton *m_toggleAll;
    QVBoxLayout *m_list;
};
