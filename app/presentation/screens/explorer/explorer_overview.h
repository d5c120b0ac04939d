#pragma once
// The explorer's scrollable overview: where the connection stands, the schemas card (filter,
// choose, create and drop databases), the tables card of the chosen schema with its select
// mode and bulk bar, the schema's views and routines, and the measured latency.
#include <QWidget>

class ExplorerWorkspace;
class ExplorerTableList;
class QBoxLayout;
class QGridLayout;
class ElidedLabel;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

class ExplorerOverview : public QWidget {
    Q_OBJECT
public:
    explicit ExplorerOverview(ExplorerWorkspace *screen, QWidget *parent = nullptr);

    void refresh();
    QWidget *schemasCard() const { return m_schemasCard; }
    QWidget *tablesCard() const { return m_tablesCard; }
    ExplorerTableList *tableRows() const { return m_tableRows; }
    QLineEdit *schemaSearchField() const { return m_schemaSearch; }
    // The row widget of a database in the schemas card (object name "schemaCardRow").
    QWidget *schemaRow(const QString &name) const;
    // Chooses a database in the card as a tap would: loads it and brings the tables card into view.
    void chooseSchema(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildSchemasCard();
    void buildTablesCard();
    void rebuildSchemaRows();
    void rebuildInfo(QVBoxLayout *list, const QStringList &items, QString &signature);
    void arrange();

    ExplorerWorkspace *m_screen;
    QLabel *m_context = nullptr;
    QBoxLayout *m_outerBox = nullptr;
    QVBoxLayout *m_rightColumn = nullptr;
    QBoxLayout *m_infoBox = nullptr;
    QWidget *m_schemasCard = nullptr, *m_tablesCard = nullptr, *m_viewsCard = nullptr, *m_functionsCard = nullptr;
    QWidget *m_metrics = nullptr;
    QLabel *m_latencyValue = nullptr;
    // schemas card
    QLabel *m_schemasTitle = nullptr;
    QLineEdit *m_schemaSearch = nullptr;
    QVBoxLayout *m_schemaList = nullptr;
    QString m_schemaSignature;
    // tables card
    QPushButton *m_selectAllBox = nullptr;
    ElidedLabel *m_tablesTitle = nullptr; // elided: a long schema name never shows cut
    QPushButton *m_export = nullptr, *m_import = nullptr, *m_selectChip = nullptr;
    QWidget *m_bulkBar = nullptr;
    QLabel *m_bulkCount = nullptr;
    QWidget *m_tablesLoading = nullptr, *m_noTables = nullptr;
    ExplorerTableList *m_tableRows = nullptr;
    // info cards
    QVBoxLayout *m_viewsList = nullptr, *m_functionsList = nullptr;
    QString m_viewsSignature, m_functionsSignature;
    bool m_twoColumns = false;
    bool m_arranged = false;
};
