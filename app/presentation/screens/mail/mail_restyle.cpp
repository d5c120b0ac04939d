#include "presentation/screens/mail/mail_restyle.h"

#include "core/theme/app_theme.h"

namespace mail_screens {

void followTheme(QWidget *page, QEvent *event, bool shownDark, std::function<void()> rebuild) {
    static const char *const kPending = "wfRestylePending";
    if (!AppTheme::asksRestyle(event, shownDark) || page->property(kPending).toBool()) return;
    page->setProperty(kPending, true);
    QMetaObject::invokeMethod(
        page,
        [page, rebuild = std::move(rebuild)] {
            page->setProperty(kPending, false);
            rebuild();
        },
        Qt::QueuedConnection);
}

void dropContent(QWidget *&content) {
    if (!content) return;
    content->hide();
    content->deleteLater();
    content = nullptr;
}

} // namespace mail_screens
