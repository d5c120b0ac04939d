// The connections the compare screens offer and how each reads in the dropdown.
#include <gtest/gtest.h>

#include "presentation/widgets/compare_sides.h"

namespace compare_sides_test {

TEST(CompareSides, OfferedProfilesAndTheirLabels) {
    const QList<ConnectionProfile> all = {ConnectionProfile("1", "", "MariaDB", "db.host", 3306, "", ""),
                                          ConnectionProfile("2", "jump", "SSH Only", "h", 22, "", ""),
                                          ConnectionProfile("3", "Prod", "PostgreSQL", "pg", 5432, "", "")};
    QStringList labels;
    for (const ConnectionProfile &p : CompareSides::offeredProfiles(all)) labels << CompareSides::connectionLabel(p);
    EXPECT_EQ(labels, QStringList({"db.host", "Prod"}));
}

} // namespace compare_sides_test
