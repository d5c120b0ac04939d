#pragma once
// The environments page of the REST client's sidebar, and the environment chooser of the title
// bar. The panel lists the environments (120 pixels, the active one marked), deletes at once,
// and edits the active environment's variables by position on every keystroke: each edit copies
// the stored list, changes the variable at the row's position and stores the copy. Rows are
// made anew only when another environment becomes active or the number of variables changes,
// so typing keeps its field.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "domain/models/api_collection.h"

class ApiWorkspaceProvider;
class OverlayPanel;
class QCheckBox;
class QLineEdit;
class QVBoxLayout;

class RestEnvironmentsPanel : public QWidget {
    Q_OBJECT
public:
    explicit RestEnvironmentsPanel(ApiWorkspaceProvider &store, QWidget *parent = nullptr);

    struct VarRow {
        QCheckBox *enabled;
        QLineEdit *key;
        QLineEdit *value;
        QWidget *remove;
    };
    const QList<VarRow> &varRows() const { return m_rows; }
    void addVariable();
    void removeVariable(int index);
    void showCreateEnvDialog();
    void sync();

    // The environment chooser sheet; manageEnv runs after "Manage Env" closed it.
    static OverlayPanel *showEnvManager(QWidget *host, ApiWorkspaceProvider &store, std::function<void()> manageEnv);

private:
    void buildList();
    void buildVariables();
    void editVariable(int index, const std::function<void(EnvVariable &)> &change);

    ApiWorkspaceProvider &m_store;
    QWidget *m_listPart = nullptr;
    QWidget *m_varsPart = nullptr;
    QVBoxLayout *m_col = nullptr;
    QList<VarRow> m_rows;
    QString m_shownEnvId;
    int m_shownCount = -1;
};
