#pragma once
// The dialog that saves the active tab into a collection (340 pixels wide): the name, the
// collection (or rest_create_collection_first when there is none, with the confirm button
// disabled) and, when the chosen collection has top-level folders, the folder ("— Root
// collection —" first). Choosing another collection puts the folder back to the root. In
// update mode the linked request is updated; otherwise a new one is stored. A failed write
// leaves the dialog open.
#include <QFuture>
#include <QString>
#include <functional>
#include <optional>

#include "presentation/widgets/card_dialog.h"

class ApiWorkspaceProvider;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class RestSaveRequestDialog : public CardDialog {
    Q_OBJECT
public:
    struct Choice {
        QString name; // trimmed; the tab's name when left blank
        QString collectionId;
        std::optional<QString> folderId;
        bool update = false;
    };
    RestSaveRequestDialog(QWidget *host, ApiWorkspaceProvider &store, const QString &tabName,
                          const std::optional<QString> &sourceCollectionId, bool update, bool saveAsNew,
                          std::function<QFuture<void>(const Choice &)> save);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *collectionBox() const { return m_collections; }
    QComboBox *folderBox() const { return m_folders; }
    QPushButton *confirmButton() const { return m_confirm; }
    QLabel *noCollectionHint() const { return m_hint; }
    std::optional<QString> chosenCollection() const { return m_collectionId; }
    std::optional<QString> chosenFolder() const { return m_folderId; }
    void chooseCollection(const QString &collectionId);
    void confirm();

private:
    void fillFolders();

    ApiWorkspaceProvider &m_store;
    QString m_tabName;
    bool m_update;
    std::optional<QString> m_collectionId;
    std::optional<QString> m_folderId;
    std::function<QFuture<void>(const Choice &)> m_save;
    QLineEdit *m_name = nullptr;
    QComboBox *m_collections = nullptr;
    QComboBox *m_folders = nullptr;
    QLabel *m_folderLabel = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_confirm = nullptr;
    bool m_saving = false;
};
