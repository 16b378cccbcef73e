// A trace of training for looking at afterwards: a CSV file (RFC 4180, a
// header row, CRLF line ends) with one row for every epoch that "l" runs.
// Its columns:
//
//   network  1 for the first network built or loaded, 2 for the next, ...
//   epoch    the count the main menu shows as "Epochs that have been run"
//            after that epoch
//   eta, alpha  after that epoch's adaptation
//   error    the error measure of the weights that epoch leaves, what "f"
//            would show then
//   seconds  since that "l" began
//   seed     the generator's first state, so that the run can be repeated
//
// Floats carry the nine significant digits that read back to the same float.
// Rows are whole; the file is handed to the system at the end of every "l"
// and at least once a second during one. A write that fails says why once,
// on the console's notes, and ends the trace; training goes on.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "network/learning_parameters.h"
#include "state/state.h"
#include "text/console.h"

class TrainingTrace {
 public:
  // Makes the file, or empties it, and writes the header row. Null, with
  // the reason in `reason`, for a file that is not a regular one or cannot
  // be written.
  static std::unique_ptr<TrainingTrace> open(const std::string& name, std::string& reason);
  ~TrainingTrace();
  TrainingTrace(const TrainingTrace&) = delete;
  TrainingTrace& operator=(const TrainingTrace&) = delete;

  // The generator's first state, for the seed column.
  void set_seed(float seed) { seed_ = seed; }

  // At the start of an "l": the network it trains, the epochs run before,
  // and the clock; a failure is noted on `console`.
  void begin(const SimulatorState& state, Console& console);
  // The row of the epoch after epochs_done epochs of this "l".
  void add(int epochs_done, const LearningParameters& after, float error);
  // At the end of an "l": everything to the system.
  void end();

  bool failed() const { return fd_ < 0; }

 private:
  using Clock = std::chrono::steady_clock;
  TrainingTrace(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  // Writes the rows held; 0, or the errno of a write that failed, after
  // which the file holds whole rows only.
  int write_pending();
  void flush();

  int fd_;
  std::string name_;
  std::string pending_;
  std::size_t written_ = 0;  // bytes in the file, all whole rows
  Console* console_ = nullptr;
  float seed_ = 0.0f;
  int network_ = 0;
  int epochs_before_ = 0;
  Clock::time_point start_{};
  Clock::time_point last_flush_{};
};
