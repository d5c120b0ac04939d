#pragma once
// The mail pages draw their colours when they are built, so a new theme (or language) builds
// their content again, keeping what the page holds.
#include <QEvent>
#include <QWidget>
#include <functional>

namespace mail_screens {

// In a page's changeEvent: when the event brings a new theme or language (the page was built
// in shownDark), runs `rebuild` once, on a later turn: the application is still handing the
// change to every widget, so none may go now.
void followTheme(QWidget *page, QEvent *event, bool shownDark, std::function<void()> rebuild);
// Takes the old content out of sight and deletes it later.
void dropContent(QWidget *&content);

} // namespace mail_screens
