#pragma once
// The application-wide stores, registered in the one order every subsystem relies on.
class StoreRegistry;
class LocaleProvider;

// Registers the 27 stores; `locale` is the instance start-up already loaded (the registry
// takes it over). Call registry.createEager() afterwards.
void registerApplicationStores(StoreRegistry &registry, LocaleProvider *locale);
