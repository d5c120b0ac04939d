#include "presentation/widgets/sort_mode_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/overlay_panel.h"
#include "presentation/widgets/panel_parts.h"
#include "presentation/widgets/saved_profile_list_model.h"

namespace {

void styleTile(QPushButton *b, bool on, qreal t) {
    const auto &c = AppTheme::colors();
    auto mix = [t](const QColor &a, const QColor &z) {
        return QColor::fromRgbF(a.redF() + (z.redF() - a.redF()) * t, a.greenF() + (z.greenF() - a.greenF()) * t,
                                a.blueF() + (z.blueF() - a.blueF()) * t, a.alphaF() + (z.alphaF() - a.alphaF()) * t);
    };
    const QColor offBorder = AppTheme::withOpacity(c.outlineVariant, 0.5);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: %2px solid %3; border-radius: 14px; }")
                         .arg(AppTheme::css(mix(c.surfaceContainerLow, c.primaryContainer)),
                              on ? QStringLiteral("1.5") : QStringLiteral("1"), AppTheme::css(mix(offBorder, c.primary))));
}

QPushButton *tile(const SortModeChoice &o, bool on) {
    const auto &c = AppTheme::colors();
    auto *b = new QPushButton;
    b->setObjectName(QStringLiteral("sortOption"));
    b->setProperty("mode", o.mode);
    b->setProperty("selected", on);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(64);
    auto *h = new QHBoxLayout(b);
    h->setContentsMargins(14, 8, 14, 8);
    h->setSpacing(12);
    auto *icon = Kit::iconLabel(o.icon, on ? c.primary : c.onSurfaceVariant, 22);
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *t = new QLabel(o.title);
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    t->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; background: transparent;")
                         .arg(AppTheme::css(on ? c.primary : c.onSurface)));
    auto *s = new QLabel(o.subtitle);
    s->setAttribute(Qt::WA_TransparentForMouseEvents);
    s->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; background: transparent;").arg(AppTheme::css(c.onSurfaceVariant)));
    texts->addWidget(t);
    texts->addWidget(s);
    h->addLayout(texts, 1);
    if (on) {
        auto *check = Kit::iconLabel(QStringLiteral("check_circle"), c.primary, 20);
        check->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(check);
    }
    return b;
}

} // namespace

OverlayPanel *showSortModeSheet(QWidget *host, SortModeSheetSpec spec) {
    const auto &c = AppTheme::colors();
    auto *sheet = new OverlayPanel(host, OverlayPanel::Placement::bottomSheet, QSize(720, 2000), 0.8, 20);
    sheet->setObjectName(spec.objectName);
    sheet->bodyLayout()->addWidget(new SheetHandle(sheet, 0.3, 0.8));
    auto *title = new QLabel(spec.title);
    QFont tf = AppTheme::font(AppTheme::TextRole::titleMedium);
    tf.setBold(true);
    title->setFont(tf);
    title->setContentsMargins(20, 0, 20, 8);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(c.onSurface)));
    sheet->bodyLayout()->addWidget(title);
    auto *tiles = new QWidget;
    auto *tc = new QVBoxLayout(tiles);
    tc->setContentsMargins(16, 0, 16, 20);
    tc->setSpacing(8);
    sheet->bodyLayout()->addWidget(tiles);

    auto shared = std::make_shared<SortModeSheetSpec>(std::move(spec));
    auto fill = std::make_shared<std::function<void()>>();
    auto filled = std::make_shared<bool>(false);
    QPointer<OverlayPanel> sheetPtr(sheet);
    // The fill holds itself only weakly: the tiles' clicks own it, and they go with the sheet.
    std::weak_ptr<std::function<void()>> weakFill = fill;
    *fill = [tc, shared, weakFill, filled, sheetPtr] {
        if (!sheetPtr) return;
        // The first look is drawn at once; a chosen tile may then move to its look.
        const bool animate = *filled && shared->animateChoice;
        *filled = true;
        Kit::clearLayout(tc);
        const QString current = shared->current();
        for (const auto &o : shared->choices) {
            const bool on = current == o.mode;
            auto *b = tile(o, on);
            if (on && animate) {
                styleTile(b, on, 0);
                auto *move = new QVariantAnimation(b);
                move->setDuration(150);
                move->setStartValue(0.0);
                move->setEndValue(1.0);
                QObject::connect(move, &QVariantAnimation::valueChanged, b, [b, on](const QVariant &v) { styleTile(b, on, v.toReal()); });
                move->start(QAbstractAnimation::DeleteWhenStopped);
            } else {
                styleTile(b, on, on ? 1 : 0);
            }
            QObject::connect(b, &QPushButton::clicked, sheetPtr, [shared, weakFill, sheetPtr, mode = o.mode] {
                auto again = weakFill.lock();
                if (!again) return;
                shared->choose(mode).then(sheetPtr, [again] { (*again)(); });
            });
            tc->addWidget(b);
        }
    };
    (*fill)();
    // Keep the fill alive as long as the sheet lives.
    QObject::connect(sheet, &QObject::destroyed, [fill] { (void)fill; });
    sheet->setFitContent(true);
    sheet->open();
    return sheet;
}

QList<SortModeChoice> savedProfileSortChoices(const std::array<std::pair<const char *, const char *>, 3> &keys) {
    using SavedProfileListModel::SortMode;
    QList<SortModeChoice> out;
    const SortMode modes[] = {SortMode::manual, SortMode::byName, SortMode::byUsage};
    for (int i = 0; i < 3; ++i)
        out.append({SavedProfileListModel::sortModeName(modes[i]), SavedProfileListModel::sortIcon(modes[i]), tr_(keys[i].first),
                    tr_(keys[i].second)});
    return out;
}

QString savedProfileSortIcon(const QString &mode) {
    return SavedProfileListModel::sortIcon(SavedProfileListModel::sortModeFromName(mode));
}
