#pragma once
// The application's stores with the snippet library loaded, in English, for tests of the
// snippet screens.
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "presentation/providers/snippet_provider.h"
#include "support/app_stores_test.h"
#include "support/await.h"

class SnippetScreenTest : public testenv::AppStoresTest {
protected:
    void SetUp() override {
        AppStoresTest::SetUp();
        AppStrings::setLanguage("en");
        testawait::await(store().load(), 5000);
    }
    void TearDown() override {
        AppStrings::setLanguage("en");
        AppStoresTest::TearDown();
    }
    SnippetProvider &store() { return registry->get<SnippetProvider>(); }
};
