// Training for a number of epochs, with its report: a progress line every
// 20 epochs, or in converge mode one line of the convergence bar, which can
// end training early. The engine's front (engine/training_engine.h) does
// the arithmetic; this layer only runs it and prints.
#pragma once

#include <cstdint>
#include <string>

#include "engine/engine_options.h"
#include "state/state.h"
#include "text/console.h"

constexpr int kReportEvery = 20;

// "%12d   eta: %6.3f  error: %-15.9f\n"; an overflowed error shows as inf
// or nan, as printf writes them.
std::string progress_line(int epoch, float eta, float error);

// The bar's scale: 79 columns per unit of error, truncated toward zero, at
// most 79. An error too large to scale, or not a number, sits at 79 too.
int convergence_column(float error);

// One line of the bar for the error measured: the mark after
// convergence_column(error) blanks, "<" when the error fell below
// previous_error, ">" otherwise. False (stop) when the error is below the
// state's target_error; otherwise previous_error becomes the error and the
// answer is true.
bool show_convergence_bar(const SimulatorState& state, Console& console, float& previous_error,
                          float error);

// Looks on from outside the arithmetic: asked before each epoch, with the
// number of epochs finished so far, whether training goes on.
class EpochWatch {
 public:
  virtual bool carry_on(int epochs_done) = 0;
  // Whether the error after every epoch is wanted (for a trace), not only
  // the one the report measures every 20 epochs.
  virtual bool wants_every_error() const { return false; }
  // Each error measured, of the weights that epochs_done epochs left, with
  // eta and alpha after that epoch; after carry_on(epochs_done) was asked,
  // when it was.
  virtual void measured(int /*epochs_done*/, float /*error*/, const LearningParameters& /*after*/) {}

 protected:
  ~EpochWatch() = default;
};

// Runs up to epochs_to_run epochs on the state's network and training set,
// which must both be there, and returns how many it completed. The learning
// rate is adapted once before the first epoch and after every epoch; eta and
// alpha in the state follow it. The engine's front chooses the engine
// (engine/training_engine.h).
// A watch that answers false ends training before the next epoch; every
// epoch finished stays finished. A watch that wants every error gets it at
// no extra pass where the engine measures it on the next epoch's passes,
// and at one extra pass after the last epoch, which leaves the activations
// as training left them: the screens, the network and its file are the
// same bytes with or without it.
std::int16_t train_epochs(SimulatorState& state, Console& console, std::int16_t epochs_to_run,
                          std::int16_t converge, const EngineOptions& options = {},
                          EpochWatch* watch = nullptr);
