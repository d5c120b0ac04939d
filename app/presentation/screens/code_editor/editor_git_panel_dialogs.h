#pragma once
// The git panel's two dialogs: a new branch that takes the present changes along (it only asks;
// the panel runs git), and one commit's changed files.
#include <QColor>
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "domain/services/git/editor_git_panel_core.h"
#include "domain/services/git/editor_git_rules.h"
#include "presentation/widgets/overlay_panel.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct NewBranchResult {
    QString name;
    QString message;
    bool push = true;
};

class EditorNewBranchDialog : public OverlayPanel {
    Q_OBJECT
public:
    EditorNewBranchDialog(QWidget *host, const QColor &accent, const QString &currentBranch, bool hasChanges, int changeCount,
                          const QString &initialMessage);
    // Settles with the answer when the dialog closes; no value for Cancel or a dismissal.
    QFuture<std::optional<NewBranchResult>> result() const { return m_future; }

    QString cleanName() const;
    bool valid() const;
    QLineEdit *nameField() const { return m_name; }
    QPlainTextEdit *messageField() const { return m_message; }
    QCheckBox *pushBox() const { return m_push; }
    QPushButton *createButton() const { return m_create; }
    QLabel *preview() const { return m_preview; }

private:
    void refresh();

    bool m_hasChanges;
    QString m_initial;
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QCheckBox *m_push = nullptr;
    QPushButton *m_create = nullptr;
    QLabel *m_preview = nullptr;
    std::shared_ptr<QPromise<std::optional<NewBranchResult>>> m_promise;
    QFuture<std::optional<NewBranchResult>> m_future;
};

class EditorCommitDialog : public OverlayPanel {
    Q_OBJECT
public:
    EditorCommitDialog(QWidget *host, const PanelCommit &commit, const QList<std::pair<QString, QString>> &files, const QColor &accent,
                       std::function<void(const QString &)> onFile);
    // The row of each file, in order, for tests.
    QList<QPushButton *> fileRows() const { return m_rows; }
    QPushButton *copyHashButton() const { return m_copyHash; }

private:
    QList<QPushButton *> m_rows;
    QPushButton *m_copyHash = nullptr;
};
