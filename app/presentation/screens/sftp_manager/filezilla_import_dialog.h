#pragma once
// The FileZilla import dialog over the SFTP manager: how to export, picking the file, the sites
// found (by folder, filtered by protocol, chosen one by one) and the import of the chosen SFTP
// sites as SSH hosts into SshProfileProvider, FileZilla folders becoming SSH groups. The dialog
// never shows a password; passwords reach only the protected host store.
#include <QFuture>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "domain/services/sftp/filezilla_import_service.h"
#include "presentation/widgets/overlay_panel.h"

class QPushButton;
class QScrollArea;
class SshProfileProvider;

class FileZillaImportDialog : public OverlayPanel {
    Q_OBJECT
public:
    explicit FileZillaImportDialog(QWidget *host);

    // What an import did: the hosts saved, and why it stopped early (empty when it did not).
    struct Outcome {
        int saved = 0;
        QString failure;
    };
    // Adds the selected, importable sites in file order. A folder's group is found by name,
    // among the store's groups read once at the start or made once per run with the default
    // colour; the first failing save ends the run (what was saved stays).
    static QFuture<Outcome> importSites(SshProfileProvider &store, const QList<FileZillaServerDraft> &sites);

    // State, as the dialog shows it.
    const std::optional<QList<FileZillaServerDraft>> &servers() const { return m_servers; }
    bool isBusy() const { return m_busy; }
    const QString &error() const { return m_error; }
    bool isDone() const { return m_done; }
    int importedCount() const { return m_importedCount; }
    const QString &importFailure() const { return m_importFailure; }
    const QString &filter() const { return m_filter; }
    int selectedCount() const;
    QList<FileZillaServerDraft> filtered() const;
    // Protocols in order of first appearance with their counts.
    QList<QPair<QString, int>> protocolCounts() const;
    QPushButton *mainButton() const { return m_main; }

    // What the controls do.
    void pickFile();
    void doImport();
    void selectAll();
    void deselectAll();
    void setFilter(const QString &key);
    void toggleServer(int index);

    static QString protocolChipName(const QString &protocol);
    static QString protocolBadge(const QString &protocol);

private:
    void rebuild();
    void buildHeader();
    void buildChips();
    void buildBody();
    void buildFooter();

    std::optional<QList<FileZillaServerDraft>> m_servers;
    bool m_busy = false;
    QString m_error;
    bool m_done = false;
    int m_importedCount = 0;
    QString m_importFailure;
    QString m_filter = QStringLiteral("ALL");

    QWidget *m_headerBox = nullptr;
    QWidget *m_chips = nullptr;
    QScrollArea *m_chipScroll = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_footer = nullptr;
    QPushButton *m_main = nullptr;
};
