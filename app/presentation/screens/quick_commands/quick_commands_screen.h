#pragma once
// Quick Commands (tool id "quick_commands"): the user's library of shell commands as cards,
// searched and filtered by group, most-run first; each runs on a saved SSH host in the run
// sheet, is copied, edited in the edit sheet or deleted after a question. The screen rebuilds
// whenever the store notifies.
//
// Unsaved work: what is typed in an open edit sheet. The sheets lie over the window, not under
// the screen, so the screen answers for the sheet: saving runs the sheet's save, discarding
// closes it.
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "domain/models/quick_command.h"
#include "presentation/screens/quick_commands/quick_command_run.h"
#include "presentation/widgets/unsaved_changes.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QHBoxLayout;
class QVBoxLayout;
class _EditCommandSheet;
class _RunCommandSheet;

// One command as a card in its group's colour: stripe, name, group, run count, description,
// a two-line preview of the command, and Run / copy / edit / delete.
class _CommandCard : public QFrame {
    Q_OBJECT
public:
    explicit _CommandCard(const QuickCommand &command, QWidget *parent = nullptr);
    const QuickCommand &command() const { return m_command; }

Q_SIGNALS:
    void runRequested();
    void editRequested();
    void deleteRequested();

private:
    QuickCommand m_command;
};

class QuickCommandsScreen : public QWidget, public UnsavedChanges {
    Q_OBJECT
    Q_INTERFACES(UnsavedChanges)
public:
    explicit QuickCommandsScreen(QWidget *parent = nullptr);

    static QColor _groupColor(const QString &group);

    _RunCommandSheet *_showRunSheet(const QuickCommand &command);
    _EditCommandSheet *_showEditSheet(const std::optional<QuickCommand> &command);
    void _confirmDelete(const QuickCommand &command);
    void setSearchText(const QString &text);
    void tapGroup(const std::optional<QString> &group); // none: "All"

    const QString &searchText() const { return m_query; }
    const std::optional<QString> &chosenGroup() const { return m_group; }
    QList<_CommandCard *> cards() const;
    bool showsEmptyState() const;
    QString badgeText() const;
    QLineEdit *searchField() const { return m_search; }
    _EditCommandSheet *editSheet() const { return m_editSheet; }
    // Tests: the connect step of the run sheets this screen opens.
    void setConnect(QuickCommandRun::Connect connect) { m_connect = std::move(connect); }

    bool hasUnsavedChanges() const override;
    QString unsavedSummary() const override;
    QFuture<bool> saveUnsavedChanges() override;
    void discardUnsavedChanges() override;

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildUi();
    void rebuild();
    void _buildGroupFilter(const QStringList &groups);
    QWidget *_buildEmpty();
    void placeFab();

    QString m_query;
    std::optional<QString> m_group;
    QuickCommandRun::Connect m_connect;
    QPointer<_EditCommandSheet> m_editSheet;
    bool m_shownDark = false;

    QLabel *m_badge = nullptr;
    QLineEdit *m_search = nullptr;
    QScrollArea *m_chipStrip = nullptr;
    QHBoxLayout *m_chips = nullptr;
    QStackedWidget *m_body = nullptr;
    QWidget *m_empty = nullptr;
    QVBoxLayout *m_list = nullptr;
    QPushButton *m_fab = nullptr;
};
