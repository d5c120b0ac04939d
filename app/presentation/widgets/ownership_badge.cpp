#include "presentation/widgets/ownership_badge.h"

#include <QHBoxLayout>
#include <QPainter>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/connection_profile.h"
#include "presentation/widgets/kit/label.h"

namespace {
const QList<TeamAccessLevel> &levels() {
    static const QList<TeamAccessLevel> table{
        {QStringLiteral("read_only"), QStringLiteral("team_lvl_read_only"), QStringLiteral("team_lvl_read_only_hint"),
         QColor(0x0E, 0xA5, 0xE9), QStringLiteral("visibility")},
        {QStringLiteral("connect"), QStringLiteral("team_lvl_connect"), QStringLiteral("team_lvl_connect_hint"),
         QColor(0x64, 0x74, 0x8B), QStringLiteral("key_off")},
        {QStringLiteral("manage"), QStringLiteral("team_lvl_manage"), QStringLiteral("team_lvl_manage_hint"),
         QColor(0xF5, 0x9E, 0x0B), QStringLiteral("tune")},
        {QStringLiteral("full"), QStringLiteral("team_lvl_full"), QStringLiteral("team_lvl_full_hint"), QColor(0x10, 0xB9, 0x81),
         QStringLiteral("check_circle")},
    };
    return table;
}

const QString kSeparator = QStringLiteral(" · ");

// A small rounded chip: tinted background, border, 9 px icon and an 8 px bold label.
class OwnershipChip : public QWidget {
public:
    OwnershipChip(QString icon, QString text, QColor color, QString hint, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_text(std::move(text)), m_color(color) {
        setToolTip(hint);
        setFont(Kit::bodyFont(8, QFont::Bold, 0.4));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    const QString &text() const { return m_text; }
    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {5 + 9 + 3 + fm.horizontalAdvance(m_text) + 6, qMax(fm.height(), 9) + 4};
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor bg = m_color, border = m_color;
        bg.setAlphaF(0.14);
        border.setAlphaF(0.45);
        p.setPen(QPen(border, 1));
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        MaterialIcons::paint(p, QRectF(5, (height() - 9) / 2.0, 9, 9), m_icon, m_color);
        p.setPen(m_color);
        p.setFont(font());
        p.drawText(QRectF(17, 0, width() - 17, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }

private:
    QString m_icon;
    QString m_text;
    QColor m_color;
};

// The compact form: one building glyph.
class GlyphWidget : public QWidget {
public:
    GlyphWidget(QString icon, QColor color, int size, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_color(color) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        MaterialIcons::paint(p, QRectF(rect()), m_icon, m_color);
    }

private:
    QString m_icon;
    QColor m_color;
};

void hideEmpty(QWidget *w) {
    // Nothing to show: an empty box of no size.
    w->setFixedSize(0, 0);
    w->setVisible(false);
}
} // namespace

const TeamAccessLevel &teamAccessLevel(const std::optional<QString> &level) {
    for (const auto &row : levels())
        if (level && row.level == *level) return row;
    return levels().last();
}

QString teamAccessLabel(const std::optional<QString> &level) { return AppStrings::of(teamAccessLevel(level).labelKey); }

QString teamAccessLabel(const std::optional<QString> &level, const QString &languageCode) {
    return AppStrings::of(teamAccessLevel(level).labelKey, languageCode);
}

QString teamOwnerLabel(const std::optional<QString> &orgName) {
    if (orgName && !orgName->isEmpty()) return *orgName;
    return AppStrings::of(QStringLiteral("team_owner_company"));
}

bool isTeamManaged(const std::optional<QString> &orgId) { return orgId && !orgId->isEmpty(); }

OwnershipBadge::OwnershipBadge(bool teamManaged, std::optional<QString> orgName, std::optional<QString> accessLevel, bool compact,
                               QWidget *parent)
    : QWidget(parent), m_teamManaged(teamManaged), m_orgName(std::move(orgName)), m_level(std::move(accessLevel)),
      m_compact(compact) {
    setObjectName(QStringLiteral("ownershipBadge"));
    if (!m_teamManaged) {
        hideEmpty(this);
        return;
    }
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const TeamAccessLevel &level = teamAccessLevel(m_level);
    if (m_compact) {
        auto *glyph = new GlyphWidget(QStringLiteral("business"), kTeamOrgColor, 12, this);
        glyph->setObjectName(QStringLiteral("ownershipCompact"));
        row->addWidget(glyph);
        setToolTip(teamOwnerLabel(m_orgName) + kSeparator + AppStrings::of(level.labelKey));
        return;
    }
    m_orgChip = new OwnershipChip(QStringLiteral("business"), teamOwnerLabel(m_orgName).toUpper(), kTeamOrgColor,
                                  AppStrings::of(QStringLiteral("team_owner_company_hint")), this);
    m_orgChip->setObjectName(QStringLiteral("ownershipOrgChip"));
    m_levelChip =
        new OwnershipChip(level.icon, AppStrings::of(level.labelKey).toUpper(), level.color, AppStrings::of(level.hintKey), this);
    m_levelChip->setObjectName(QStringLiteral("ownershipLevelChip"));
    row->addWidget(m_orgChip);
    row->addWidget(m_levelChip);
}

OwnershipBadge *OwnershipBadge::profile(const ConnectionProfile &profile, bool compact, QWidget *parent) {
    return new OwnershipBadge(isTeamManaged(profile.orgId), profile.orgName, profile.accessLevel, compact, parent);
}

QString OwnershipBadge::orgText() const { return m_orgChip ? static_cast<OwnershipChip *>(m_orgChip)->text() : QString(); }
QString OwnershipBadge::levelText() const { return m_levelChip ? static_cast<OwnershipChip *>(m_levelChip)->text() : QString(); }
QString OwnershipBadge::orgHint() const { return m_orgChip ? m_orgChip->toolTip() : QString(); }
QString OwnershipBadge::levelHint() const { return m_levelChip ? m_levelChip->toolTip() : QString(); }
QColor OwnershipBadge::levelColor() const { return m_teamManaged ? teamAccessLevel(m_level).color : QColor(); }

QSize OwnershipBadge::sizeHint() const {
    if (!m_teamManaged) return {0, 0};
    return layout() ? layout()->sizeHint() : QSize();
}

ManagedLock::ManagedLock(const ConnectionProfile &profile, int glyphSize, QWidget *parent)
    : ManagedLock(profile.orgId, profile.orgName, profile.accessLevel, glyphSize, parent) {}

ManagedLock::ManagedLock(const std::optional<QString> &orgId, const std::optional<QString> &orgName,
                         const std::optional<QString> &accessLevel, int glyphSize, QWidget *parent)
    : QWidget(parent), m_shown(isTeamManaged(orgId)), m_size(glyphSize) {
    setObjectName(QStringLiteral("managedLock"));
    if (!m_shown) {
        hideEmpty(this);
        return;
    }
    setToolTip(teamOwnerLabel(orgName) + kSeparator + teamAccessLabel(accessLevel));
    setFixedSize(glyphSize, glyphSize);
}

QSize ManagedLock::sizeHint() const { return m_shown ? QSize(m_size, m_size) : QSize(0, 0); }

void ManagedLock::paintEvent(QPaintEvent *) {
    if (!m_shown) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    MaterialIcons::paint(p, QRectF(rect()), QStringLiteral("lock_rounded"), kTeamOrgColor);
}
