#pragma once
// ERD Viewer (tool id "erd"): one database's tables as cards joined by their foreign keys,
// with PNG and PDF export, and each table's data grid or designer in sub-tabs beside the
// diagram.
//
// Built bare (the user picks a connection in the header) or with an open session, its profile
// and a database: that session stays the caller's. The loading, the session life and the
// overlap rules are ErdLoader's; the drawing is erd_canvas's; the exports erd_export's.
//
// Sub-tabs hold TableDataScreen and TableDesignerScreen, which hold unsaved edits: closing
// one with edits pending asks first, and the viewer's own close finds them as its children.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "domain/models/connection_profile.h"
#include "presentation/screens/erd_viewer/erd_loader.h"

class BaseSession;
class ErdCanvasArea;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class SearchableConnDropdown;

struct _ErdSubTab {
    QString tableName;
    QString kind;   // "data" or "design"
    QString engine; // the engine text of the session's dialect
    QString key;    // kind + "_" + table + "_" + milliseconds at opening
};

struct ErdViewerParams {
    std::shared_ptr<BaseSession> session;
    std::optional<ConnectionProfile> profile;
    std::optional<QString> database;
    std::function<void()> onBack;
    ActiveSessionProvider *registry = nullptr; // null: the application's
    SessionPool *pool = nullptr;               // null: SessionPool::instance()
};

class ErdViewerScreen : public QWidget {
    Q_OBJECT
public:
    explicit ErdViewerScreen(ErdViewerParams params = {}, QWidget *parent = nullptr);
    ~ErdViewerScreen() override;

    ErdLoader &loader() const { return *m_loader; }
    QFuture<void> _connectAndLoad(const ConnectionProfile &profile) { return m_loader->_connectAndLoad(profile); }
    QFuture<void> _loadErd(const QString &database) { return m_loader->_loadErd(database); }

    void _showTableActions(const QString &tableName, QPoint globalPoint);
    void _openSubTab(const QString &tableName, const QString &kind, const QString &engine);
    // Asks first when the sub-tab's screen holds edits; the future tells whether it closed.
    QFuture<bool> closeSubTabAsking(int index);
    void _closeSubTab(int index);
    void setActiveSubTab(int index);
    QFuture<void> _exportToPng();
    QFuture<void> _exportToPdf();

    const QList<_ErdSubTab> &subTabs() const { return m_subTabs; }
    int activeSubTab() const { return m_activeSubTab; }
    QWidget *subTabScreen(const QString &key) const { return m_subScreens.value(key); }
    bool exporting() const { return m_exporting; }
    bool isWide() const { return width() > 700; }
    // The engine text of the session's dialect.
    static QString engineText(const BaseSession &session);

    // For tests: the shown content ("subtab", "loading", "error", "canvas", "empty").
    QString contentState() const;
    QString badgeText() const;
    QLabel *errorLabel() const { return m_errorLabel; }
    ErdCanvasArea *canvasArea() const { return m_canvas; }
    SearchableConnDropdown *connectionPicker() const { return m_connPicker; }
    QComboBox *databasePicker() const { return m_dbPicker; }
    QPushButton *exportButton(bool pdf) const { return pdf ? m_pdfButton : m_pngButton; }
    QMenu *tableMenu() const { return m_menu; }
    // The notices' "Open" target: the folder after a PNG, the file after a PDF.
    QString lastOpenTarget() const { return m_lastOpenTarget; }

Q_SIGNALS:
    void backRequested();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    // The sub-tab of that key now (-1 when closed): indexes move as others close.
    int subTabIndex(const QString &key) const;
    void _buildErdHeader();
    void buildSubTabStrip();
    QWidget *_buildSubTabChip(const QString &label, const QColor &color, const QString &icon, bool active,
                              std::function<void()> onTap, std::function<void()> onClose);
    QWidget *_buildSubTabContent(const _ErdSubTab &tab);
    QWidget *_buildEmptyState();
    QPushButton *_exportBtn(const QColor &color, const QString &icon, bool busy, const QString &label,
                            std::function<void()> action);
    void showContent();
    void updateCanvas();
    void setExporting(bool on);
    void notify(const QString &text, bool stays, const QString &openTarget);
    // Shows the outcome of an export's work (the written path, or the failure) and ends it.
    QFuture<void> finishExport(QFuture<QString> work, const QString &savedKey, const QString &failedKey, bool openFolder);

    ErdViewerParams m_params;
    ErdLoader *m_loader;
    QList<_ErdSubTab> m_subTabs;
    int m_activeSubTab = -1;
    QHash<QString, QPointer<QWidget>> m_subScreens;
    bool m_exporting = false;
    bool m_wide = true;
    bool m_refreshing = false;
    QString m_lastOpenTarget;

    QVBoxLayout *m_headerLayout = nullptr;
    QWidget *m_header = nullptr;
    QWidget *m_strip = nullptr;
    QHBoxLayout *m_stripLayout = nullptr;
    QStackedWidget *m_content = nullptr;
    QStackedWidget *m_subHost = nullptr;
    QWidget *m_loadingPage = nullptr;
    QLabel *m_errorLabel = nullptr;
    QWidget *m_emptyPage = nullptr;
    ErdCanvasArea *m_canvas = nullptr;
    SearchableConnDropdown *m_connPicker = nullptr;
    QComboBox *m_dbPicker = nullptr;
    QPushButton *m_pngButton = nullptr;
    QPushButton *m_pdfButton = nullptr;
    QLabel *m_badge = nullptr;
    QMenu *m_menu = nullptr;
};
