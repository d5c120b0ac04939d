#pragma once
// The backup screen, a full page of the settings: the current data card (counts of the stores,
// redrawn when one of them changes, and the asynchronous counts of the saved queries and of the
// preference entries), the export into one backup file offered through the share sheet, the
// pick of a backup with its preview, section chips and merge or replace, and the import of one
// Postman Collection file into the API workspace.
//
// Export, pick and restore, and the collection import may overlap; each has its own busy flag
// and disables only its own controls (the file button and both restore buttons share the
// importing flag). Every failure becomes one line in the error box: the operation's prefix, a
// blank and the failure's description. Results that arrive after the screen has closed change
// nothing and show nothing. Texts that come from files (the collection's name, error
// descriptions, the creation line) are shown as plain text.
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>
#include <utility>

#include "core/utils/json.h"
#include "presentation/screens/export_import/export_import_model.h"

class QPushButton;
class QVBoxLayout;

class ExportImportScreen : public QWidget {
    Q_OBJECT
public:
    explicit ExportImportScreen(QWidget *parent = nullptr);

    // The state, for hosts and tests.
    bool exporting() const { return m_exporting; }
    bool importing() const { return m_importing; }
    bool collectionImporting() const { return m_collectionImporting; }
    const std::optional<Json> &pickedBackup() const { return m_picked; }
    const QList<std::pair<QString, bool>> &sectionSelection() const { return m_selection; }
    const std::optional<QString> &errorText() const { return m_error; }
    // The current data card's pills as drawn, in order.
    const ExportImportModel::Pills &currentPills() const { return m_drawnPills; }
    // Both asynchronous counts of the latest drawing have arrived.
    bool countsSettled() const { return m_savedQueriesRound == m_countRound && m_extrasRound == m_countRound; }
    // Draws the current data card anew and starts both asynchronous counts again (what a store
    // change runs).
    void redrawDataCard();

    // The operations the controls start.
    void _doExport();
    void _doPick();
    void _confirmReplace();
    void _doImport(bool replace);
    void _doImportPostman();

Q_SIGNALS:
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void fillDataCard();
    QWidget *buildDataCard();
    QWidget *buildExportCard();
    QWidget *buildRestCard();
    QWidget *buildImportCard();
    QWidget *buildCollectionCard();
    QWidget *buildPreviewCard();
    QWidget *buildErrorBox();
    QWidget *buildNoteBox();
    void setError(std::optional<QString> text);

    bool m_exporting = false;
    bool m_importing = false;
    bool m_collectionImporting = false;
    QPointer<QPushButton> m_exportButton; // the share sheet's anchor
    std::optional<Json> m_picked;
    QList<std::pair<QString, bool>> m_selection;
    std::optional<QString> m_error;

    ExportImportModel::Pills m_storePills;
    std::optional<qint64> m_savedQueries;
    std::optional<ExportImportModel::Pills> m_extras;
    ExportImportModel::Pills m_drawnPills;
    int m_countRound = 0;
    int m_savedQueriesRound = 0;
    int m_extrasRound = 0;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_dataPills = nullptr;
    bool m_rebuildQueued = false;
    bool m_cardQueued = false;
};
