#pragma once
// The Postman import of the REST client: a card that reads a Postman Collection file (picked,
// dropped on the card, or given when a file was dropped on the screen), lists its requests with
// method chips, lets the user choose them and imports the chosen ones into the API workspace.
//
// States, decided in this order: reading (busy), error (the message in the body), empty (help
// box and drop zone), loaded (filter chips, rows, the "Import N Request" button). A failed read
// keeps the drafts of an earlier one; a new one replaces them, the method filter stays.
//
// RestPostmanImport::run is the import itself, without widgets: the collection, one folder per
// distinct " / " path prefix of the chosen drafts, the requests, and an environment named like
// the collection holding the variables, made active. The collection, folders and requests go
// into the store in one write (createCollectionWith), so a failing write adds none of them and
// a file of thousands of requests imports in one save; the import reports no failure (its
// count is then 0).
#include <QFuture>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "domain/services/rest_client/postman_collection.h"
#include "presentation/widgets/card_dialog.h"

class ApiWorkspaceProvider;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace RestPostmanImport {
// Saves the drafts whose `selected` is set; the number saved.
QFuture<int> run(ApiWorkspaceProvider &store, const QString &collectionName, const QList<Json> &variables,
                 const QList<PostmanCollection::Draft> &drafts);
} // namespace RestPostmanImport

class RestPostmanImportDialog : public CardDialog {
    Q_OBJECT
public:
    using Imported = std::function<void(const QString &collectionName, int count)>;
    RestPostmanImportDialog(QWidget *host, ApiWorkspaceProvider &store, Imported onImported,
                            std::optional<QString> initialPath = std::nullopt);

    // Reads the file into drafts (off the UI thread); finishes once the dialog shows the outcome.
    QFuture<void> loadFromPath(const QString &path);
    // The first .json file (any letter case) of the paths, else the error message.
    void dropFiles(const QStringList &paths);
    void pickFile();
    void doImport();

    bool isBusy() const { return m_loading; }
    const QString &errorText() const { return m_error; }
    const std::optional<QList<PostmanCollection::Draft>> &drafts() const { return m_drafts; }
    const std::optional<QString> &collectionName() const { return m_collectionName; }
    const QList<Json> &variables() const { return m_envVars; }
    const QString &methodFilter() const { return m_methodFilter; }
    void setMethodFilter(const QString &key);
    // Every draft, also those the filter hides.
    void selectAll(bool selected);
    void setSelected(int draftIndex, bool selected);
    int selectedCount() const;
    // The drafts shown under the method filter, as indexes into drafts().
    QList<int> filtered() const;
    QPushButton *mainButton() const { return m_main; }
    bool dragging() const { return m_dragging; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void rebuild();
    void rebuildFooter();
    QWidget *buildHelpBox();
    QWidget *buildChips();
    QWidget *buildBody();
    QWidget *buildRow(int index);
    void setDragging(bool on);

    ApiWorkspaceProvider &m_store;
    Imported m_onImported;
    bool m_loading = false;
    QString m_error;
    std::optional<QString> m_collectionName;
    std::optional<QList<PostmanCollection::Draft>> m_drafts;
    QString m_methodFilter = QStringLiteral("ALL");
    QList<Json> m_envVars;
    bool m_dragging = false;

    QWidget *m_area = nullptr;
    QVBoxLayout *m_areaLayout = nullptr;
    QPushButton *m_all = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_main = nullptr;
    QWidget *m_dropLayer = nullptr;
};
