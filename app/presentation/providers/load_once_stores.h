#pragma once
// The stores that read their entries only once (API workspace, AI assistant, mail accounts,
// pomodoro, vibe sessions, remote desktop) take what is stored up again, looked up in the
// application's store registry; a store not created yet has nothing to reload (it reads the
// entries when it is created). Each reload replaces the store's lists and then notifies; they
// run on, in the background, after this returns.
void reloadLoadOnceStores();
