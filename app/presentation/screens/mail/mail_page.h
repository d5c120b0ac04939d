#pragma once
// What every mail page shares: its content in one widget under the page (built again on a new
// theme or language, since the pages draw their colours when they are built) and the top bar
// with Back and the title.
#include <QEvent>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace mail_screens {

struct PageContent {
    QVBoxLayout *column; // the content's column, the bar first
    QHBoxLayout *bar;    // back and title; the page adds its actions after the stretch
    QLabel *title;
};
// Makes `content` (under `page`, whose layout is a box) with its column and its top bar; the
// back button is named backName and runs `back`. dark takes the theme it is built in.
PageContent startContent(QWidget *page, QWidget *&content, bool &dark, const QString &backName, const QString &title,
                         std::function<void()> back);

// In a page's changeEvent: when the event brings a new theme or language (the page was built
// in shownDark), runs `rebuild` once, on a later turn: the application is still handing the
// change to every widget, so none may go now.
void followTheme(QWidget *page, QEvent *event, bool shownDark, std::function<void()> rebuild);
// Takes the old content out of sight and deletes it later.
void dropContent(QWidget *&content);

} // namespace mail_screens
