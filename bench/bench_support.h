#pragma once
// Small helpers the comparing benchmarks share: a median of run times and an integer flag
// taken out of the command line before Google Benchmark reads it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace benchsupport {

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// "--name=N" anywhere in argv: N, and the argument removed; else `def`.
inline int intFlag(int &argc, char **argv, const char *name, int def) {
    const std::string prefix = std::string("--") + name + "=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) {
            const int v = std::atoi(argv[i] + prefix.size());
            for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
            --argc;
            return v;
        }
    }
    return def;
}

} // namespace benchsupport
