#pragma once
// The Navicat import dialog over the connections list: how to export, picking the file, the
// connections found (grouped by folder, filtered by type, chosen one by one) and the import,
// which adds each chosen connection to ConnectionProvider.
#include <QList>
#include <QString>
#include <optional>

#include "domain/services/connections/navicat_import_service.h"
#include "presentation/widgets/overlay_panel.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class NavicatImportDialog : public OverlayPanel {
    Q_OBJECT
public:
    explicit NavicatImportDialog(QWidget *host);

    // State, as the dialog shows it.
    const std::optional<QList<NavicatConnectionDraft>> &drafts() const { return m_drafts; }
    bool isLoading() const { return m_loading; }
    const QString &message() const { return m_message; }
    bool isDone() const { return m_done; }
    int importedCount() const { return m_importedCount; }
    const QString &typeFilter() const { return m_typeFilter; }
    int selectedCount() const;
    QList<NavicatConnectionDraft> filtered() const;
    // Types in order of first appearance with their counts.
    QList<QPair<QString, int>> typeCounts() const;
    QPushButton *mainButton() const { return m_main; }

    // What the controls do.
    void pickFile();
    void doImport();
    void selectAll();
    void deselectAll();
    void setTypeFilter(const QString &key);
    void toggleDraft(int index);

private:
    void rebuild();
    void buildHeader();
    void buildChips();
    void buildBody();
    void buildFooter();

    std::optional<QList<NavicatConnectionDraft>> m_drafts;
    bool m_loading = false;
    QString m_message;
    bool m_done = false;
    int m_importedCount = 0;
    QString m_typeFilter = QStringLiteral("ALL");

    QVBoxLayout *m_headerButtons = nullptr;
    QWidget *m_headerBox = nullptr;
    QHBoxLayout *m_headerActions = nullptr;
    QWidget *m_chips = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_main = nullptr;
};
