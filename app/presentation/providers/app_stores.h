#pragma once
// The application-wide stores, registered in the one order every subsystem relies on.
#include <memory>

class StoreRegistry;
class LocaleProvider;

// Registers the 27 stores; `locale` is the instance start-up already loaded (the registry
// takes it over). Call registry.createEager() afterwards.
void registerApplicationStores(StoreRegistry &registry, LocaleProvider *locale);
// Builds a registry with every store registered (and the eager ones created), the language
// loaded first as at start-up.
std::unique_ptr<StoreRegistry> buildStoreRegistry();
