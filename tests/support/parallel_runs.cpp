/*
 * Shares out indices to a few threads through one atomic counter and returns once they are joined.
 */
#include "support/parallel_runs.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace zolt::testing {

void in_parallel(std::size_t count, const std::function<void(std::size_t)>& run) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < std::clamp(std::thread::hardware_concurrency(), 2u, 8u); ++i)
        workers.emplace_back([&] {
            // Each index goes to one thread; `run` is called concurrently and must not throw, as
            // that would end the process.
            for (std::size_t at = next++; at < count; at = next++) run(at);
        });
    for (auto& worker : workers) worker.join();
}

}  // namespace zolt::testing
