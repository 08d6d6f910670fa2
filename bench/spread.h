#pragma once
// A benchmark figure over several runs: printed as median [min..max] (n runs).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct Spread {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    // The median (0 when there is no value).
    double median() const {
        if (values.empty())
            return 0;
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    // `format` is the printf form of one value ("%.1f"); "-" when there is none.
    std::string text(const char* format = "%.2f") const {
        if (values.empty())
            return "-";
        std::vector<double> v = values;
        std::sort(v.begin(), v.end());
        const std::string f = std::string(format) + " [" + format + ".." + format + "] (n %zu)";
        char out[128];
        std::snprintf(out, sizeof out, f.c_str(), v[v.size() / 2], v.front(), v.back(), v.size());
        return out;
    }
};

}  // namespace bench
