#include "engine/helper_thread.h"

#include <immintrin.h>

namespace {

constexpr unsigned kStop = ~0u;
// About a tenth of a millisecond of spinning before sleeping: longer than
// the gaps within an epoch, short beside a progress line.
constexpr int kSpins = 20000;

}  // namespace

HelperThread::HelperThread() : thread_([this] { serve(); }) {}

HelperThread::~HelperThread() {
  started_.store(kStop, std::memory_order_release);
  started_.notify_one();
  thread_.join();
}

void HelperThread::start(void (*call)(void*, int), void* context) {
  call_ = call;
  context_ = context;
  started_.fetch_add(1, std::memory_order_release);
  started_.notify_one();
}

void HelperThread::finish() {
  const unsigned job = started_.load(std::memory_order_relaxed);
  for (int spin = 0; finished_.load(std::memory_order_acquire) != job; ++spin) {
    if (spin < kSpins) {
      _mm_pause();
    } else {
      finished_.wait(finished_.load(std::memory_order_acquire), std::memory_order_acquire);
    }
  }
}

void HelperThread::serve() {
  unsigned done = 0;
  for (;;) {
    unsigned job = started_.load(std::memory_order_acquire);
    for (int spin = 0; job == done; ++spin) {
      if (spin < kSpins) {
        _mm_pause();
      } else {
        started_.wait(done, std::memory_order_acquire);
      }
      job = started_.load(std::memory_order_acquire);
    }
    if (job == kStop) return;
    call_(context_, 1);
    done = job;
    finished_.store(done, std::memory_order_release);
    finished_.notify_one();
  }
}
