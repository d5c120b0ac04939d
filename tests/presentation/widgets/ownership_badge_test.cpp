#include <gtest/gtest.h>

#include "domain/models/connection_profile.h"
#include "presentation/widgets/ownership_badge.h"

namespace ownership_badge_test {

namespace {
ConnectionProfile teamProfile(std::optional<QString> orgId, std::optional<QString> orgName, std::optional<QString> level) {
    ConnectionProfile p("id-1", "Prod", "MySQL", "db.example.com", 3306, "app", "secret");
    p.orgId = std::move(orgId);
    p.orgName = std::move(orgName);
    p.accessLevel = std::move(level);
    return p;
}

TEST(OwnershipBadgeTest, LevelsGiveTheirLabelHintAndColourAndUnknownOnesCountAsFull) {
    struct Case {
        std::optional<QString> level;
        QString labelEn, labelId, hint;
        QColor color;
    };
    const QString fullHint = "Full access to this connection's data";
    const Case cases[] = {
        {"read_only", "Read-only", "Read-only", "SELECT/EXPLAIN/SHOW only — write statements are blocked", QColor(0x0EA5E9)},
        {"connect", "Use", "Pakai", "You may use this connection, but its credentials stay hidden", QColor(0x64748B)},
        {"manage", "Manage", "Kelola", "You may change this connection's definition", QColor(0xF59E0B)},
        {"full", "Full", "Penuh", fullHint, QColor(0x10B981)},
        {"owner", "Full", "Penuh", fullHint, QColor(0x10B981)},
        {"READ_ONLY", "Full", "Penuh", fullHint, QColor(0x10B981)},
        {std::nullopt, "Full", "Penuh", fullHint, QColor(0x10B981)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.level.value_or("(absent)").toStdString());
        EXPECT_EQ(teamAccessLabel(c.level), c.labelEn);
        EXPECT_EQ(teamAccessLabel(c.level, "id"), c.labelId);
        OwnershipBadge badge(true, QStringLiteral("Acme"), c.level);
        EXPECT_EQ(badge.levelText(), c.labelEn.toUpper());
        EXPECT_EQ(badge.levelHint(), c.hint);
        EXPECT_EQ(badge.levelColor(), c.color);
    }
}

TEST(OwnershipBadgeTest, ShowsOnlyForATeamManagedProfile) {
    struct Case {
        const char *name;
        std::optional<QString> orgId, orgName, level;
        bool compact;
        bool shown;
        QString orgText, tooltip; // full badge's organisation chip; compact badge's tooltip
    };
    const Case cases[] = {
        {"no org id", std::nullopt, "Acme", "manage", false, false, "", ""},
        {"empty org id", "", "Acme", "manage", true, false, "", ""},
        {"named org", "org-7", "Acme Corp", "manage", false, true, "ACME CORP", ""},
        {"org without name", "org-7", std::nullopt, "read_only", false, true, "COMPANY", ""},
        {"org with empty name", "org-7", "", "read_only", false, true, "COMPANY", ""},
        {"compact", "org-7", "Acme", "connect", true, true, "", "Acme · Use"},
        {"compact without name", "org-7", std::nullopt, std::nullopt, true, true, "", "Company · Full"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget card; // the badge shows with its card
        auto *badge = OwnershipBadge::profile(teamProfile(c.orgId, c.orgName, c.level), c.compact, &card);
        card.show();
        EXPECT_EQ(badge->isVisible(), c.shown);
        EXPECT_EQ(badge->sizeHint().isEmpty(), !c.shown);
        EXPECT_EQ(badge->orgText(), c.orgText);
        if (c.shown && !c.compact) {
            EXPECT_EQ(badge->orgHint(), "This connection is managed by your company server — it can't be edited or deleted here");
        }
        EXPECT_EQ(badge->toolTip(), c.tooltip);
    }
}

TEST(OwnershipBadgeTest, ManagedLockNamesTheOrganisationAndTheLevel) {
    struct Case {
        std::optional<QString> orgId, orgName, level;
        bool shown;
        QString tooltip;
    };
    const Case cases[] = {
        {std::nullopt, "Acme", "manage", false, ""},
        {"", "Acme", "manage", false, ""},
        {"org-1", std::nullopt, "manage", true, "Company · Manage"},
        {"org-1", "Acme", "read_only", true, "Acme · Read-only"},
    };
    for (const Case &c : cases) {
        QWidget header;
        auto *lock = new ManagedLock(teamProfile(c.orgId, c.orgName, c.level), 10, &header);
        header.show();
        EXPECT_EQ(lock->isVisible(), c.shown) << c.tooltip.toStdString();
        EXPECT_EQ(lock->toolTip(), c.tooltip);
        EXPECT_EQ(lock->sizeHint(), c.shown ? QSize(10, 10) : QSize(0, 0));
    }
}
} // namespace

} // namespace ownership_badge_test
