#include "engine/helper_thread.h"

namespace {

// Tells the processor that this thread is waiting in a loop.
inline void spin_hint() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Spinning before sleeping: longer than the gaps within an epoch, short
// beside a progress line.
constexpr int kSpins = 4000;

std::uint32_t round_of(std::uint64_t state) { return static_cast<std::uint32_t>(state >> 32); }

}  // namespace

HelperThread::HelperThread() : thread_([this] { serve(); }) {}

HelperThread::~HelperThread() {
  stop_.store(true, std::memory_order_release);
  state_.fetch_add(std::uint64_t{1} << 32, std::memory_order_release);
  state_.notify_one();
  thread_.join();
}

void HelperThread::run(int items, Call call, void* context) {
  // First a round in which nothing can be claimed, so that no late claim on
  // the last round can meet the new job's description half written.
  const std::uint32_t closed = round_of(state_.load(std::memory_order_relaxed)) + 1;
  state_.exchange(std::uint64_t{closed} << 32 | 0xFFFFFFFFu, std::memory_order_acq_rel);
  items_.store(items, std::memory_order_release);
  call_.store(call, std::memory_order_release);
  context_.store(context, std::memory_order_release);
  done_.store(0, std::memory_order_release);
  const std::uint32_t round = closed + 1;
  state_.store(std::uint64_t{round} << 32, std::memory_order_release);
  state_.notify_one();
  work(round, items, call, context);
  // Only items the helper has taken and not finished are left.
  for (int spin = 0; done_.load(std::memory_order_acquire) != items; ++spin) {
    if (spin < kSpins) {
      spin_hint();
    } else {
      std::this_thread::yield();
    }
  }
}

void HelperThread::work(std::uint32_t round, int items, Call call, void* context) {
  std::uint64_t state = state_.load(std::memory_order_acquire);
  for (;;) {
    if (round_of(state) != round) return;
    const auto item = static_cast<std::uint32_t>(state & 0xFFFFFFFFu);
    if (item >= static_cast<std::uint32_t>(items)) return;
    if (!state_.compare_exchange_weak(state, state + 1, std::memory_order_acq_rel)) continue;
    call(context, static_cast<int>(item));
    done_.fetch_add(1, std::memory_order_release);
    state = state_.load(std::memory_order_acquire);
  }
}

void HelperThread::serve() {
  std::uint32_t seen = 0;
  for (;;) {
    std::uint64_t state = state_.load(std::memory_order_acquire);
    for (int spin = 0; round_of(state) == seen; ++spin) {
      if (spin < kSpins) {
        spin_hint();
      } else {
        state_.wait(state, std::memory_order_acquire);
      }
      state = state_.load(std::memory_order_acquire);
    }
    if (stop_.load(std::memory_order_acquire)) return;
    seen = round_of(state);
    work(seen, items_.load(std::memory_order_acquire), call_.load(std::memory_order_acquire),
         context_.load(std::memory_order_acquire));
  }
}
