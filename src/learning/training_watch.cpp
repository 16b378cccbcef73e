// Ctrl-C and the status line while training.
#include "learning/training_watch.h"

#include <signal.h>

#include <algorithm>
#include <cmath>

#include "text/text_format.h"

namespace {

// Set only by request_stop and cleared by the watch's constructor and destructor. sig_atomic_t
// lets the handler write it.
volatile sig_atomic_t g_stop_requested = 0;
// The SIGINT disposition found at construction, put back by the destructor when the handler was
// installed.
struct sigaction g_before {};

extern "C" void request_stop(int) { g_stop_requested = 1; }

constexpr auto kLookEvery = std::chrono::milliseconds(100);
constexpr auto kShowEvery = std::chrono::milliseconds(250);
// Caps the stride between looks at the clock, however fast epochs run.
constexpr int kLongestStride = 1 << 20;

constexpr const char* kCtrlC = "; Ctrl-C stops after this epoch";

}  // namespace

std::string duration_text(double seconds) {
  // Negative and NaN both become 0, since NaN fails the comparison.
  if (!(seconds >= 0.0)) seconds = 0.0;
  // Clamped so llround stays within long long.
  const long long whole = std::llround(std::min(seconds, 1e15));
  // From an hour up the time is rounded to whole minutes: 11074.5 s gives 185 minutes, "3 h 05
  // min".
  if (whole >= 3600) {
    const long long minutes = std::llround(std::min(seconds, 1e15) / 60.0);
    return printf_string("%lld h %02lld min", minutes / 60, minutes % 60);
  }
  if (whole >= 60) return printf_string("%lld min %02lld s", whole / 60, whole % 60);
  // The thresholds sit just below the rounding points, so 0.9996 s shows as "1.0 s", not "1000
  // ms", and 0.00995 s as "10 ms".
  if (seconds >= 0.9995) return printf_string("%.1f s", seconds);
  if (seconds >= 0.00995) return printf_string("%.0f ms", seconds * 1e3);
  if (seconds >= 0.0009995) return printf_string("%.1f ms", seconds * 1e3);
  if (seconds >= 0.00000995) return printf_string("%.0f us", seconds * 1e6);
  return printf_string("%.1f us", seconds * 1e6);
}

std::string training_status(int epoch, int epochs_to_run, double seconds_per_epoch, std::size_t width,
                            std::optional<float> error) {
  const std::string where = printf_string("epoch %d of %d", epoch, epochs_to_run);
  const std::string measured = error ? printf_string(", error %.6g", double{*error}) : std::string{};
  if (seconds_per_epoch < 0.0) return (where + measured + kCtrlC).substr(0, width);
  // Epoch `epoch` is still running, so it counts as left. For epoch 38 of 1000 at 11.5 s, 963
  // epochs give 11074.5 s.
  const double left = seconds_per_epoch * (epochs_to_run - epoch + 1);
  const std::string time_left = ", " + duration_text(left) + " left";
  // The widest that fits: the time per epoch goes first, then the error.
  const std::string choices[] = {
      where + ", " + duration_text(seconds_per_epoch) + "/epoch" + time_left + measured + kCtrlC,
      where + time_left + measured + kCtrlC,
      where + time_left + kCtrlC,
  };
  for (const std::string& choice : choices) {
    if (choice.size() <= width) return choice;
  }
  // When not even the shortest choice fits, it is cut to width.
  return choices[2].substr(0, width);
}

TrainingWatch::TrainingWatch(Console& console, int epochs_to_run, TrainingTrace* trace)
    : console_(console), epochs_to_run_(epochs_to_run), trace_(trace) {
  g_stop_requested = 0;
  struct sigaction before {};
  // When the query fails or SIGINT is ignored, no handler goes in and installed_ stays false, so
  // Ctrl-C is never seen by carry_on.
  if (sigaction(SIGINT, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  // Once only: the handler gives way to the default action at once. A
  // write under way when Ctrl-C comes goes on.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  g_before = before;
  installed_ = sigaction(SIGINT, &action, nullptr) == 0;
}

TrainingWatch::~TrainingWatch() {
  console_.hide_status();
  if (installed_) sigaction(SIGINT, &g_before, nullptr);
  // Clears the flag, so interrupted() must be read while the watch lives.
  g_stop_requested = 0;
}

bool TrainingWatch::carry_on(int epochs_done) {
  if (g_stop_requested != 0) {
    interrupted_ = true;
    return false;
  }
  // next_look_ starts at 0, so carry_on(0) always looks.
  if (epochs_done >= next_look_) look(epochs_done);
  return true;
}

bool TrainingWatch::wants_every_error() const { return trace_ != nullptr && !trace_->failed(); }

void TrainingWatch::measured(int epochs_done, float error, const LearningParameters& after) {
  error_ = error;
  if (trace_ != nullptr) trace_->add(epochs_done, after, error);
}

// The flag also catches a Ctrl-C during the last epoch, after which carry_on is not asked again.
bool TrainingWatch::interrupted() const { return interrupted_ || g_stop_requested != 0; }

void TrainingWatch::look(int epochs_done) {
  const Clock::time_point now = Clock::now();
  console_.flush();
  // The first look starts the clock and shows the line without times.
  if (epochs_done == 0) {
    start_ = now;
    last_shown_ = now;
    next_look_ = 1;
    console_.show_status(training_status(1, epochs_to_run_, -1.0));
    return;
  }
  const double seconds_per_epoch = std::chrono::duration<double>(now - start_).count() / epochs_done;
  // The next look about kLookEvery from now.
  const double epochs_ahead = std::chrono::duration<double>(kLookEvery).count() / std::max(seconds_per_epoch, 1e-9);
  next_look_ = epochs_done + static_cast<int>(std::clamp(epochs_ahead, 1.0, double{kLongestStride}));
  // Only a line the console already shows is refreshed, and at most every 250 ms.
  if (now - last_shown_ < kShowEvery || !console_.status_shown()) return;
  last_shown_ = now;
  // epochs_done + 1 is the epoch now running.
  console_.show_status(training_status(epochs_done + 1, epochs_to_run_, seconds_per_epoch, 79, error_));
}
