#pragma once
// The seven sync stores with the sources cloud sync reads them through, found by type.
#include <QList>
#include <QString>
#include <stdexcept>

#include "presentation/providers/sync_sources.h"
#include "support/sync_stores.h"

namespace testsync {

class SyncSourcesFixture : public SyncStoresTest {
protected:
    void SetUp() override {
        SyncStoresTest::SetUp();
        sources = buildSyncSources(*registry);
    }
    SyncSource &source(const QString &type) {
        for (SyncSource &s : sources)
            if (s.type == type) return s;
        throw std::runtime_error("no source " + type.toStdString());
    }
    QList<SyncSource> sources;
};

} // namespace testsync
