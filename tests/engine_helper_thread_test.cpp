// The compiled engine's second thread: whatever the two threads race for,
// every item of every round runs exactly once, and all of a round's work is
// done, and seen, when share returns.
#include "engine/helper_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kMostItems = 19;

// Each item writes its own plain counter: the round's results must be
// visible to the caller once share returns, without atomics of their own.
struct Round {
  std::vector<int> ran = std::vector<int>(kMostItems, 0);
  std::vector<std::thread::id> by = std::vector<std::thread::id>(kMostItems);
};

TEST(HelperThread, EveryItemOfEveryRoundRunsExactlyOnce) {
  HelperThread helper;
  Round round;
  const std::thread::id caller = std::this_thread::get_id();
  long helped = 0;
  for (int r = 0; r < 40000; ++r) {
    const int items = r % (kMostItems + 1);  // 0 to kMostItems, the empty round too
    // Some rounds with a little work per item, so that the helper, once
    // awake, claims its share while the caller is busy.
    const int work = r % 3 == 0 ? 2000 : 0;
    auto job = [&round, work](int item) {
      volatile int spin = 0;
      for (int i = 0; i < work; ++i) spin = spin + 1;
      ++round.ran[static_cast<std::size_t>(item)];
      round.by[static_cast<std::size_t>(item)] = std::this_thread::get_id();
    };
    helper.share(items, job);
    for (int i = 0; i < kMostItems; ++i) {
      const int expected = i < items ? 1 : 0;
      ASSERT_EQ(round.ran[static_cast<std::size_t>(i)], expected) << "round " << r << " item " << i;
      if (i < items && round.by[static_cast<std::size_t>(i)] != caller) ++helped;
      round.ran[static_cast<std::size_t>(i)] = 0;
    }
  }
  RecordProperty("items_run_by_the_helper", static_cast<int>(helped));
}

// A helper made and ended again and again, with a round or none between:
// it must start, serve and stop without losing an item or hanging.
TEST(HelperThread, MadeAndEndedAgainAndAgain) {
  for (int n = 0; n < 300; ++n) {
    HelperThread helper;
    std::atomic<int> ran{0};
    auto job = [&ran](int) { ran.fetch_add(1, std::memory_order_relaxed); };
    for (int r = 0; r < n % 3; ++r) helper.share(7, job);
    ASSERT_EQ(ran.load(), 7 * (n % 3)) << n;
  }
}

}  // namespace
