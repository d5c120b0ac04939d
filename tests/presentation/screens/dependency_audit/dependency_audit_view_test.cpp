#include "presentation/screens/dependency_audit/dependency_audit_view.h"

#include <gtest/gtest.h>

#include "support/qt_printers.h"

namespace dependency_audit_view_test {

namespace {

DependencyPtr made(const char *name, const char *installed, const char *latest, bool dev = false, const char *severity = nullptr) {
    auto d = std::make_shared<Dependency>(name, QString(), installed, dev, PkgEcosystem::npm);
    d->latest = latest;
    if (severity) d->vulns = {{"ID", {}, severity, {}}};
    return d;
}

QStringList names(const DependencyList &deps) {
    QStringList out;
    for (const auto &d : deps) out << d->name;
    return out;
}

TEST(DependencyAuditView, OrderFilterAndCopyTargets) {
    AuditResult r;
    // In name order, as a scan gives them.
    r.deps = {made("a-major", "1.0.0", "2.0.0"), made("b-none", "", "3.0.0"), made("c-low", "1.0.0", "1.0.0", false, "LOW"),
              made("d-patch-dev", "1.0.0", "1.0.1", true), made("e-crit-minor", "1.0.0", "1.1.0", false, "CRITICAL"),
              made("f-ok", "1.0.0", "1.0.0")};
    struct Case {
        DepAuditFilter filter;
        bool hideDev;
        QStringList expected;
    } cases[] = {
        {DepAuditFilter::all, false, {"e-crit-minor", "c-low", "a-major", "d-patch-dev", "b-none", "f-ok"}},
        {DepAuditFilter::outdated, false, {"e-crit-minor", "a-major", "d-patch-dev"}},
        {DepAuditFilter::outdated, true, {"e-crit-minor", "a-major"}},
        {DepAuditFilter::vulnerable, false, {"e-crit-minor", "c-low"}},
        {DepAuditFilter::major, false, {"a-major"}},
    };
    for (const auto &c : cases) EXPECT_EQ(names(DependencyAuditView::visible(&r, c.filter, c.hideDev)), c.expected) << int(c.filter);
    EXPECT_TRUE(DependencyAuditView::visible(nullptr, DepAuditFilter::all, false).isEmpty());

    EXPECT_EQ(names(DependencyAuditView::upgradeTargets(r, {})), QStringList({"a-major", "d-patch-dev", "e-crit-minor"}));
    EXPECT_EQ(names(DependencyAuditView::upgradeTargets(r, {"f-ok", "b-none", "gone"})), QStringList({"b-none", "f-ok"}));
}

TEST(DependencyAuditView, CaptionRecentsAndSummary) {
    EXPECT_EQ(DependencyAuditView::caption("Reading", 0, 0), "Reading");
    EXPECT_EQ(DependencyAuditView::caption("Fetching", 3, 10), "Fetching — 3/10");
    EXPECT_EQ(DependencyAuditView::withBrowsedFolder({"/a", "/b"}, "/b"), std::nullopt);
    EXPECT_EQ(DependencyAuditView::withBrowsedFolder({"/a", "/b"}, "/c"), QStringList({"/c", "/a", "/b"}));
    EXPECT_EQ(DependencyAuditView::folderName("/home/me/web app"), "web app");
    EXPECT_EQ(DependencyAuditView::shortSummary(QString(320, 'x')), QString(320, 'x'));
    EXPECT_EQ(DependencyAuditView::shortSummary(QString(321, 'x')), QString(320, 'x') + "…");
}

} // namespace

} // namespace dependency_audit_view_test
