#pragma once
// The share sheet of this platform: a card over the active window, titled with the subject,
// that names each shared file and offers to open its folder or save a copy elsewhere. It is
// installed as the sheet's default backend when the library loads.
#include <QFuture>

#include "platform/share_sheet.h"

class QWidget;

namespace ShareSheetDialog {
// Opens the card over host's window; finishes when it closes. Without a host it opens over the
// active window, and finishes at once when there is none.
QFuture<void> open(const ShareSheet::Request &request, QWidget *host = nullptr);
} // namespace ShareSheetDialog
