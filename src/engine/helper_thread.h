// One more thread for the compiled engine, alive as long as the trainer.
// share(items, job) runs job(i) for every i below items, each once, on
// whichever thread claims it first, and returns when all are done. The
// calling thread claims items too, so a helper that the system has not yet
// scheduled costs nothing but the items it has already taken: on a busy
// machine the work simply stays on the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class HelperThread {
 public:
  HelperThread();
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  template <class Job>
  void share(int items, Job& job) {
    // clang-format off
    run(items, [](void* context, int item) { (*static_cast<Job*>(context))(item); }, &job);
    // clang-format on
  }

 private:
  using Call = void (*)(void*, int);
  void run(int items, Call call, void* context);
  // Claims and runs items of the given round until none is left.
  void work(std::uint32_t round, int items, Call call, void* context);
  void serve();

  // The round in the high half, the next item to claim in the low half.
  std::atomic<std::uint64_t> state_{0};
  std::atomic<int> items_{0};
  std::atomic<Call> call_{nullptr};
  std::atomic<void*> context_{nullptr};
  std::atomic<int> done_{0};  // items of the current round finished
  std::atomic<bool> stop_{false};
  std::thread thread_;
};
