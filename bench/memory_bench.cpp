// Resident memory after threads that used large vectors have ended, and after
// release_kept_storage(), for numeric_vector::Vector against Eigen doing the
// same. Each contender runs in a child process of its own, so that neither
// finds the heap the other left. Keeps the C library's own heap settings:
// what a program's heap holds on to is what it measures.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <Eigen/Core>

#include <numeric_vector>

#include "contenders.hpp"
#include "harness.hpp"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/wait.h>
#include <unistd.h>
#define BENCH_FORK 1
#else
#define BENCH_FORK 0
#endif

namespace {

const char* const usage =
    "Usage: numeric_vector_memory_bench [--quick]\n"
    "Resident memory of a process whose worker threads made large vectors and ended,\n"
    "then after release_kept_storage(), then after the main thread did the same:\n"
    "numeric_vector::Vector against Eigen, each in a process of its own, as a\n"
    "Markdown table in MB.\n";

// The process's resident memory, in MB; 0 where it cannot be read.
double resident_megabytes() {
#ifdef __linux__
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) return 0;
    unsigned long pages = 0;
    unsigned long resident = 0;
    const bool read = std::fscanf(statm, "%lu %lu", &pages, &resident) == 2;
    (void)std::fclose(statm);
    return read ? static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1e6
                : 0;
#else
    return 0;
#endif
}

// One thread's work: `rounds` rounds of `live` vectors of about `elements`
// doubles each, alive together, and their sums.
struct Mix {
    const char* name;
    std::size_t elements;
    std::size_t growth;  // elements more each round
    int live;
    int rounds;
};

const Mix mixes[] = {
    {"20 rounds of about 1,000,000 doubles, growing", 1000000, 1000, 1, 20},
    {"20 rounds of 4 live vectors of 20,000 to 2,000,000 doubles", 20000, 99000, 4, 20},
};

template <typename V>
V filled(std::size_t n, double value) {
    if constexpr (std::is_same_v<V, numeric_vector::Vector<double>>) {
        V vector;
        vector.allocate(static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) vector.append(value);
        return vector;
    } else {
        return V::Constant(static_cast<Eigen::Index>(n), value);
    }
}

template <typename V>
void work(const Mix& mix, unsigned seed) {
    std::vector<V> kept(static_cast<std::size_t>(mix.live));
    for (int round = 0; round < mix.rounds; ++round) {
        for (int j = 0; j < mix.live; ++j) {
            // Sizes that differ from thread to thread and from vector to vector.
            const std::size_t n = mix.elements + mix.growth * static_cast<std::size_t>(round) +
                                  (seed * 7919 + static_cast<unsigned>(j) * 104729) % 50000;
            const V a = filled<V>(n, 1.5);
            kept[static_cast<std::size_t>(j)] = a + a;
            bench::escape(&kept[static_cast<std::size_t>(j)]);
        }
    }
}

struct Figures {
    double before, threads_ended, threads_released, main_done, main_released;
};

template <typename V>
Figures measure(const Mix& mix) {
    Figures figures{};
    figures.before = resident_megabytes();
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < 8; ++t) workers.emplace_back([&mix, t] { work<V>(mix, t + 1); });
    for (std::thread& worker : workers) worker.join();
    figures.threads_ended = resident_megabytes();
    numeric_vector::release_kept_storage();
    figures.threads_released = resident_megabytes();
    work<V>(mix, 11);
    figures.main_done = resident_megabytes();
    numeric_vector::release_kept_storage();
    figures.main_released = resident_megabytes();
    return figures;
}

// The figures of measure<V>(mix), from a child process of its own.
template <typename V>
bool measure_apart(const Mix& mix, Figures& figures) {
#if BENCH_FORK
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return false;
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        const Figures own = measure<V>(mix);
        const bool written = write(pipe_ends[1], &own, sizeof own) == sizeof own;
        _exit(written ? 0 : 1);
    }
    (void)close(pipe_ends[1]);
    const bool read_whole = read(pipe_ends[0], &figures, sizeof figures) == sizeof figures;
    (void)close(pipe_ends[0]);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
           read_whole;
#else
    (void)mix;
    (void)figures;
    return false;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    // One run of each contender: the options' rounds stay 0.
    const bench::Options options = bench::parse_options(argc, argv, usage, nullptr, false);
    if (!BENCH_FORK || resident_megabytes() == 0) {
        std::printf("Resident memory is read on Linux only.\n");
        return 0;
    }
    std::vector<std::vector<std::string>> rows = {{"mix", "contender", "before", "threads ended",
                                                   "then released", "main thread done",
                                                   "then released"}};
    for (const Mix& full : mixes) {
        Mix mix = full;
        if (options.quick) mix.rounds = 2;  // the mix's own rounds
        Figures vector{};
        Figures eigen{};
        if (!measure_apart<numeric_vector::Vector<double>>(mix, vector) ||
            !measure_apart<bench::EigenVector<double>>(mix, eigen)) {
            std::fprintf(stderr, "a measuring process failed\n");
            return 1;
        }
        for (const auto& [name, f] : {std::pair<const char*, Figures>{"`Vector`", vector},
                                      std::pair<const char*, Figures>{"Eigen", eigen}}) {
            rows.push_back({name == std::string("Eigen") ? "" : mix.name, name,
                            bench::fixed(f.before, 1), bench::fixed(f.threads_ended, 1),
                            bench::fixed(f.threads_released, 1), bench::fixed(f.main_done, 1),
                            bench::fixed(f.main_released, 1)});
        }
    }
    bench::print_table(options,
                       "Resident memory in MB of a process whose 8 worker threads made large "
                       "vectors and ended, then after release_kept_storage() on the main thread, "
                       "then after the main thread made the same and released",
                       rows);
    return 0;
}
