#ifndef NUMERIC_VECTOR_BENCH_HARNESS_HPP
#define NUMERIC_VECTOR_BENCH_HARNESS_HPP

// The benchmarks' harness. Every round times one batch (about 2 ms) of each
// contender of a case, in an order shuffled anew each round, so that drifts
// of clock speed, caches and neighbours' load fall on all of them alike; a
// contender's figure is its median time per call over the rounds, and the
// first round only warms up. Pinning is the caller's (bench/report's taskset).

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef NUMERIC_VECTOR_BENCH_FLAGS
#define NUMERIC_VECTOR_BENCH_FLAGS "unknown flags"
#endif

namespace bench {

// The compiler must assume that all memory reachable from `p` is read here.
template <typename T>
inline void escape(const T* p) {
    asm volatile("" : : "g"(p) : "memory");
}

struct Options {
    int rounds = 0;  // 0 until given: the benchmark's default
    bool quick = false;
    bool flag = false;  // the benchmark's own flag, where it has one
    int seed = 1;
    double batchSeconds = 2e-3;
};

// --rounds N, --quick (three short rounds), --seed N and the benchmark's own
// `flag`; --help or anything else prints `usage` and exits. `steadyHeap`
// keeps glibc's large blocks in its heap (below); a benchmark of what a
// program's heap does turns it off.
inline Options parse_options(int argc, char** argv, const char* usage, const char* flag = nullptr,
                             bool steadyHeap = true) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool valued = (argument == "--rounds" || argument == "--seed") && i + 1 < argc;
        const long value = valued ? std::strtol(argv[++i], nullptr, 10) : 0;
        if (argument == "--quick") {
            options.quick = true;
        } else if (flag != nullptr && argument == flag) {
            options.flag = true;
        } else if (value > 0 && value < 100000) {
            (argument == "--rounds" ? options.rounds : options.seed) = static_cast<int>(value);
        } else {
            std::fputs(usage, argument == "--help" ? stdout : stderr);
            std::exit(argument == "--help" ? 0 : 2);
        }
    }
    if (options.quick) {
        options.batchSeconds = 1e-4;
        if (options.rounds == 0) options.rounds = 3;
    }
#ifdef __GLIBC__
    // glibc maps every large block from the system anew and returns it on
    // release, so each read of a long line paid for paging in a third of its
    // time; kept in the heap, a freed block is reused as in a steady program.
    if (steadyHeap) {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    }
#else
    (void)steadyHeap;
#endif
    return options;
}

struct Contender {
    // `call` is one operation as a user writes it, inlined into the batch's
    // loop; `prepare` runs untimed before each batch.
    template <typename Call>
    Contender(std::string name, Call call, std::function<void()> prepare = {})
        : name(std::move(name)),
          batch([call](std::size_t calls) mutable {
              for (std::size_t i = 0; i < calls; ++i) call();
          }),
          prepare(std::move(prepare)) {}

    // One untimed call first brings the operands into the caches where they fit.
    double time_batch() {
        if (prepare) prepare();
        batch(1);
        const auto start = std::chrono::steady_clock::now();
        batch(calls);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    [[nodiscard]] double median() const {
        std::vector<double> sorted = seconds;
        std::nth_element(sorted.begin(), sorted.begin() + sorted.size() / 2, sorted.end());
        return sorted[sorted.size() / 2];
    }

    std::string name;
    std::function<void(std::size_t calls)> batch;
    std::function<void()> prepare;
    std::size_t calls = 1;
    std::vector<double> seconds;  // per call, one per round
};

// Times the contenders of one case against each other.
inline void measure(std::vector<Contender>& contenders, const Options& options,
                    std::mt19937& random) {
    std::vector<Contender*> order;
    for (Contender& c : contenders) {
        // The batch that takes about batchSeconds, calibrated once.
        double elapsed = 0;
        for (c.calls = 1; (elapsed = c.time_batch()) < options.batchSeconds / 8;) c.calls *= 8;
        const double calls = static_cast<double>(c.calls) * options.batchSeconds / elapsed;
        c.calls = std::max<std::size_t>(1, static_cast<std::size_t>(calls));
        c.seconds.clear();
        order.push_back(&c);
    }
    for (int round = -1; round < options.rounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (Contender* c : order) {
            const double elapsed = c->time_batch();
            if (round >= 0) c->seconds.push_back(elapsed / static_cast<double>(c->calls));
        }
    }
}

inline std::string fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// What the figures are, their rounds and the build, then a Markdown table
// whose first row holds the headings; columns after the first align right.
inline void print_table(const Options& options, const std::string& figures,
                        const std::vector<std::vector<std::string>>& rows) {
#ifdef __clang__
    const char* const compiler = __VERSION__;  // "Debian Clang 14.0.6"
#else
    const char* const compiler = "GCC " __VERSION__;
#endif
    // Figures of one run each, rather than timed rounds, state no rounds.
    const std::string rounds =
        options.rounds > 0 ? "; medians of " + std::to_string(options.rounds) + " rounds" : "";
    std::printf("%s%s%s; %s, flags `%s`.\n\n", figures.c_str(), rounds.c_str(),
                options.quick ? " (quick run)" : "", compiler, NUMERIC_VECTOR_BENCH_FLAGS);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (const std::string& cell : rows[r]) std::printf("| %s ", cell.c_str());
        std::printf("|\n");
        if (r == 0) {
            for (std::size_t c = 0; c < rows[0].size(); ++c) std::printf(c > 0 ? "|---:" : "|---");
            std::printf("|\n");
        }
    }
}

}  // namespace bench

#endif
