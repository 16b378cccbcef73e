// One more thread for the compiled engine, alive as long as the trainer:
// run(job) has the helper call job(1) while the caller calls job(0), and
// returns when both are done, so each call is also a barrier. The helper
// spins between jobs for a while, then sleeps.
#pragma once

#include <atomic>
#include <thread>

class HelperThread {
 public:
  HelperThread();
  ~HelperThread();
  HelperThread(const HelperThread&) = delete;
  HelperThread& operator=(const HelperThread&) = delete;

  template <class Job>
  void run(Job& job) {
    start([](void* context, int worker) { (*static_cast<Job*>(context))(worker); }, &job);
    job(0);
    finish();
  }

 private:
  void start(void (*call)(void*, int), void* context);
  void finish();
  void serve();

  void (*call_)(void*, int) = nullptr;
  void* context_ = nullptr;
  std::atomic<unsigned> started_{0};   // jobs handed over; all ones: stop
  std::atomic<unsigned> finished_{0};  // jobs the helper has done
  std::thread thread_;
};
