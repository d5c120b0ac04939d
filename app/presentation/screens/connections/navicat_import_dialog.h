#pragma once
// The Navicat import dialog over the connections list: an ImportSheet whose guide says how to
// export, whose rows are the connections found (by folder, filtered by type; only the types
// NavicatConnectionDraft supports can be chosen) and whose import adds each chosen connection
// to ConnectionProvider.
#include "presentation/widgets/import_sheet.h"

class NavicatImportDialog : public ImportSheet {
    Q_OBJECT
public:
    explicit NavicatImportDialog(QWidget *host);

private:
    static Spec specFor(NavicatImportDialog *self);
};
