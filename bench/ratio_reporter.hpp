/*
 * Gathers benchmark times as the library reports them and prints a table of ratios once the last
 * is in. ReportRuns files each usable run under its case and size; Finalize divides those times by
 * the baseline contender's. run_with_ratios parses the flags, then sends the selected benchmarks
 * through one reporter.
 */
#ifndef NUMERIC_VECTOR_BENCH_RATIO_REPORTER_HPP
#define NUMERIC_VECTOR_BENCH_RATIO_REPORTER_HPP

// Benchmarks are named "<case>/<contender>/<size>". Besides the usual console
// report, this reporter prints, per case and size, each contender's time as a
// ratio to the baseline contender's, all measured in the same run (the
// medians, with --benchmark_repetitions).

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::string baselineContender)
        : ConsoleReporter(OO_Tabular), baseline(std::move(baselineContender)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the case.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || !(median || run.run_type == Run::RT_Iteration)) continue;
            const std::string name = run.run_name.str();
            const auto first = name.find('/');
            // Cutting at the first and last slash lets a contender's name hold slashes:
            // "add/a/b/1000" gives the key "add @ 1000" and the contender "a/b".
            const auto last = name.rfind('/');
            if (first == std::string::npos || first == last) continue;
            const std::string key = name.substr(0, first) + " @ " + name.substr(last + 1);
            const std::string contender = name.substr(first + 1, last - first - 1);
            auto& contenders = times[key];
            // An empty list means a new key, as an entry follows at once; order so holds each key
            // once, as first reported, where the map sorts them.
            if (contenders.empty()) order.push_back(key);
            auto known = std::find_if(contenders.begin(), contenders.end(),
                                      [&](const auto& entry) { return entry.first == contender; });
            // The first iteration run fills the entry, later repetitions leave it alone, and the
            // median replaces it.
            if (known == contenders.end())
                contenders.emplace_back(contender, run.GetAdjustedRealTime());
            else if (median)
                known->second = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nTime as a ratio to %s, measured side by side in this run:\n", baseline.c_str());
        for (const std::string& key : order) {
            double reference = 0;
            for (const auto& [contender, time] : times[key])
                if (contender == baseline) reference = time;
            // Without a baseline time the reference stays 0, and the row is dropped rather than
            // divided by zero.
            if (reference <= 0) continue;
            std::printf("  %-32s", key.c_str());
            for (const auto& [contender, time] : times[key])
                std::printf("  %s %.3f", contender.c_str(), time / reference);
            std::printf("\n");
        }
    }

private:
    std::string baseline;
    std::map<std::string, std::vector<std::pair<std::string, double>>> times;
    std::vector<std::string> order;
};

inline int run_with_ratios(int argc, char** argv, const char* baselineContender) {
    // Initialize removes the flags it knows from argv, so anything left over is an error and
    // nothing runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(baselineContender);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench

#endif
