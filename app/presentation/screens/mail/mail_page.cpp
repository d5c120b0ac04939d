#include "presentation/screens/mail/mail_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace mail_screens {

PageContent startContent(QWidget *page, QWidget *&content, bool &dark, const QString &backName, const QString &title,
                         std::function<void()> back) {
    const auto &c = AppTheme::colors();
    dark = AppTheme::isDark();
    content = new QWidget(page);
    page->layout()->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto *backButton = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("btn_back"), 20);
    backButton->setObjectName(backName);
    QObject::connect(backButton, &QPushButton::clicked, page, std::move(back));
    bar->addWidget(backButton);
    auto *label = Kit::label(title, c.onSurface, 17, QFont::DemiBold);
    bar->addWidget(label);
    column->addLayout(bar);
    return {column, bar, label};
}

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
