#pragma once
// A test with the application's stores, built on fresh preferences and torn down after it.
#include <memory>

#include "core/utils/store_registry.h"
#include "presentation/providers/app_stores.h"
#include "support/test_env.h"

namespace testenv {

class AppStoresTest : public PreferencesTest {
protected:
    void SetUp() override {
        PreferencesTest::SetUp();
        registry = buildStoreRegistry();
    }
    void TearDown() override { registry.reset(); }
    std::unique_ptr<StoreRegistry> registry;
};

} // namespace testenv
