#pragma once
// The texts the manager's two file panels share: a string-table entry by key, a name in
// double quotes as their messages show it, and the look both start from.
#include <QColor>
#include <QString>

#include "core/l10n/app_strings.h"
#include "core/utils/utf8.h"
#include "presentation/widgets/file_panel.h"

namespace SftpPanelText {
inline QString s(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }
inline QString quoted(const QString &name) { return QLatin1Char('"') + utf8::shownName(name) + QLatin1Char('"'); }
// 36-pixel rows, `accent` for the selection, the status dot and the busy line, and the path
// bar's hint.
inline FilePanel::Look look(const QColor &accent) {
    FilePanel::Look look;
    look.rowHeight = 36;
    look.accent = look.dot = look.busy = accent;
    look.hint = s("sftp_hint_click") + QStringLiteral(" · Ctrl") + s("sftp_hint_desktop");
    look.clearSelectionTip = s("sftp_cancel_selection");
    return look;
}
} // namespace SftpPanelText
