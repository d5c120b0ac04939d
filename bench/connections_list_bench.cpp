// What the connections list does on every keystroke and store notification: filter the saved
// profiles, count the engine chips and arrange the body rows (company folders, a group tree
// three levels deep, the ungrouped cards). Run with 1,000 and 10,000 profiles.
#include <benchmark/benchmark.h>

#include <QUuid>

#include "presentation/screens/connections/connections_list_model.h"

namespace {

struct Data {
    QList<ConnectionProfile> profiles;
    QList<SshGroup> groups;
};

Data makeData(int n) {
    Data d;
    for (int top = 0; top < 10; ++top) {
        SshGroup g = SshGroup::create(QStringLiteral("Team %1").arg(top));
        d.groups << g;
        for (int sub = 0; sub < 3; ++sub) {
            SshGroup s = SshGroup::create(QStringLiteral("Env %1").arg(sub), std::nullopt, g.id);
            d.groups << s;
            d.groups << SshGroup::create(QStringLiteral("Leaf"), std::nullopt, s.id);
        }
    }
    const QStringList engines = {"MySQL", "PostgreSQL", "MongoDB", "Redis", "SQLite", "MariaDB", "SSH Only", "REST API"};
    for (int i = 0; i < n; ++i) {
        ConnectionProfile p(QString::number(i), QStringLiteral("Connection %1").arg(i), engines[i % engines.size()],
                            QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg(i / 256 % 256).arg(i % 256), 3306, "u", "");
        p.sortOrder = i;
        if (i % 3 == 0) p.groupId = d.groups[i % d.groups.size()].id;
        if (i % 50 == 0) {
            p.orgId = QStringLiteral("org");
            p.orgName = QStringLiteral("Org %1").arg(i % 4);
        }
        d.profiles << p;
    }
    return d;
}

void BM_ListRebuild(benchmark::State &state, const char *query, bool engineFilter) {
    const Data d = makeData(int(state.range(0)));
    const QSet<QString> engines = engineFilter ? QSet<QString>{"mysql", "postgresql"} : QSet<QString>{};
    for (auto _ : state) {
        const auto shown = ConnList::filter(d.profiles, QString::fromLatin1(query), engines);
        const auto chips = ConnList::chipRow(d.profiles, engines);
        const auto body = ConnList::buildBody({shown, d.profiles, d.groups, {}, QString::fromLatin1(query), true});
        benchmark::DoNotOptimize(chips.size() + body.rows.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK_CAPTURE(BM_ListRebuild, all, "", false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListRebuild, search, "connection 1", false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListRebuild, chips, "", true)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
