// wrenfold-smcd: the runner's root daemon and one-shot SMC modes without the window, the
// copy that root runs.
#include "runner_main.h"

int main(int argc, char *argv[]) { return runnerMain(argc, argv, productionRunnerEnv()); }
