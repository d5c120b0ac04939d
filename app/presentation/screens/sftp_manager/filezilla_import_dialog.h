#pragma once
// The FileZilla import dialog over the SFTP manager: an ImportSheet whose guide says how to
// export, whose rows are the sites found (by folder, filtered by protocol; only SFTP sites can
// be chosen) and whose import adds the chosen sites as SSH hosts to SshProfileProvider,
// FileZilla folders becoming SSH groups. The dialog never shows a password; passwords reach
// only the protected host store.
#include <QFuture>
#include <QList>

#include "domain/services/sftp/filezilla_import_service.h"
#include "presentation/widgets/import_sheet.h"

class SshProfileProvider;

class FileZillaImportDialog : public ImportSheet {
    Q_OBJECT
public:
    explicit FileZillaImportDialog(QWidget *host);

    // The hosts saved, and why the import stopped early (empty when it did not).
    using Outcome = ImportOutcome;
    // Adds the selected, importable sites in file order. A folder's group is found by name,
    // among the store's groups read once at the start or made once per run with the default
    // colour; the first failing save ends the run (what was saved stays).
    static QFuture<Outcome> importSites(SshProfileProvider &store, const QList<FileZillaServerDraft> &sites);

private:
    static Spec specFor(FileZillaImportDialog *self);
};
