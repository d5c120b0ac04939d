#include "presentation/widgets/compare_sides.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/db/base_session.h"
#include "domain/services/db/pooled_call.h"
#include "domain/services/db/session_pool.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/busy_spinner.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/searchable_dropdown.h"

namespace CompareSides {

QHBoxLayout *startTitleBar(QWidget *bar, const QString &backName, std::function<void()> onBack, QWidget *emblem,
                           const QString &title) {
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 10, 16, 10);
    row->setSpacing(8);
    QPushButton *back = Kit::iconButton(QStringLiteral("arrow_back"), c.onSurface, tr_("btn_back"), 20, bar);
    back->setObjectName(backName);
    QObject::connect(back, &QPushButton::clicked, bar, std::move(onBack));
    row->addWidget(back);
    row->addWidget(emblem);
    row->addWidget(Kit::label(title, c.onSurface, Kit::pt(12), 700, bar));
    row->addStretch();
    return row;
}

QPushButton *finishTitleBar(QHBoxLayout *row, QWidget *bar, const QColor &accent, const QString &icon, const QString &objectName,
                            QWidget **spinner) {
    *spinner = new BusySpinner(20, accent, bar);
    row->addWidget(*spinner);
    QPushButton *compare = Kit::filledButton(accent, icon, QStringLiteral("Compare"), bar);
    compare->setObjectName(objectName);
    row->addWidget(compare);
    return compare;
}

QHBoxLayout *sideHeading(QWidget *parent, bool isSource, const QColor &color) {
    auto *head = new QHBoxLayout;
    head->setSpacing(6);
    auto *dot = new QLabel(parent);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(AppTheme::css(color)));
    head->addWidget(dot);
    head->addWidget(Kit::label(isSource ? QStringLiteral("Source") : QStringLiteral("Target"), color, Kit::pt(9), 700, parent));
    head->addStretch();
    return head;
}

QList<ConnectionProfile> offeredProfiles(const QList<ConnectionProfile> &profiles) {
    QList<ConnectionProfile> out;
    for (const ConnectionProfile &p : profiles)
        if (p.engine != QLatin1String("SSH Only")) out << p;
    return out;
}

QString connectionLabel(const ConnectionProfile &profile) { return profile.alias.isEmpty() ? profile.host : profile.alias; }

void offerConnections(_SearchableDropdown *dropdown, const QList<ConnectionProfile> &offered,
                      const std::optional<ConnectionProfile> &chosen, std::function<void(const ConnectionProfile &)> choose) {
    dropdown->setItems<ConnectionProfile>(
        offered, [](const ConnectionProfile &p) { return connectionLabel(p); },
        [](const ConnectionProfile &p) { return std::optional<QString>(p.engine); }, std::move(choose));
    if (chosen)
        dropdown->setSelected(connectionLabel(*chosen), chosen->engine);
    else
        dropdown->setSelected(std::nullopt);
}

void offerNames(_SearchableDropdown *dropdown, const QStringList &names, const std::optional<QString> &chosen,
                std::function<void(const QString &)> choose) {
    dropdown->setItems<QString>(
        names, [](const QString &n) { return n; }, {}, std::move(choose));
    dropdown->setSelected(chosen);
    dropdown->setVisible(!names.isEmpty());
}

void loadDatabases(QWidget *owner, SessionPool *pool, const ConnectionProfile &profile, std::function<CompareSide &()> sideOf,
                   const QString &errorPrefix, std::function<void()> applied) {
    const quint64 generation = sideOf().generation;
    QPointer<QWidget> self(owner);
    auto fail = [self, errorPrefix](const QString &error) {
        if (self) FloatingMessage::show(self, errorPrefix + error, 4000, AppTheme::colors().error);
    };
    auto apply = [self, sideOf = std::move(sideOf), generation, applied = std::move(applied)](const QStringList &names) {
        if (!self) return;
        CompareSide &s = sideOf();
        // A listing made for a connection the side no longer has is dropped.
        if (s.generation != generation) return;
        s.dbList = names;
        if (names.size() == 1) s.db = names.first();
        if (applied) applied();
    };
    pooledCall<QStringList>(
        pool, profile, [](BaseSession &session) { return session.getDatabases(); }, apply, fail);
}

QWidget *centredColumn(QWidget *parent, const QList<QWidget *> &items) {
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->addStretch();
    for (QWidget *item : items) col->addWidget(item, 0, Qt::AlignHCenter);
    col->addStretch();
    return w;
}

QLabel *centredLine(const QString &text, const QColor &color, Kit::TextSize size, int weight) {
    QLabel *l = Kit::label(text, color, size, weight);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

} // namespace CompareSides
