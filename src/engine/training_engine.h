// src/engine, under the command folders: the training engines and their
// one front. It stands on network only. Commands train and measure through
// TrainingEngine and measure_error; nothing outside this folder chooses an
// engine.
//
// Terms of the engine:
//   record        a node or edge of the linked network (network/network.h),
//                 what the commands, the files and the views read. The
//                 record engine (record_trainer.h) trains on the records.
//   form          the compiled form: the network copied into flat arrays,
//                 layer by layer (compiled_form.h), which the compiled
//                 engine (compiled_trainer.h) trains instead.
//   lane          one pair of a block of pairs: the kernels run across
//                 lanes, 8 at a time; lane counts are multiples of 8.
//   slot          one edge in the form: its place in its layer's arrays,
//                 the targets' incoming lists in order, node by node.
//   sources       of a trained layer: the nodes of the layer before and of
//                 every earlier layer its edges come from, one layer after
//                 another; each node's gradient row has a column for each.
//   run           consecutive edges of a node's incoming (or outgoing) list
//                 whose other ends lie in one layer: a sum over the list
//                 goes run by run, each going on from the one before.
//   step          the blocks the threads take forward and back together;
//                 with two threads and a second set of workspaces, the
//                 gradient rows take in one step while the next goes
//                 forward and back.
//   passes ahead  the next epoch's forward and backward passes, run when the
//                 error of the weights as they stand is asked and another
//                 epoch follows: the squared errors are summed on the way, so
//                 the error costs no pass of its own, and the next epoch
//                 goes on from them. When no epoch follows after all they are
//                 discarded, leaving every field as the plain measure would.
//   write back    the compiled form's values into the records, every field
//                 the record engine would have changed.
//
// The choice: the compiled engine when it can vouch for the bits (what it
// cannot prove identical it refuses at compiling, and a NaN it meets in an
// epoch or an error it declines), the records otherwise. The hand-over, at
// a refusal or a decline and at the end: the passes ahead discarded, the
// form written back into the records, the compiled engine dropped; the
// record engine goes on from there for the rest of the run. Both engines
// give the same bits for every field of every record, every eta, alpha and
// error, so which one ran is never seen.
#pragma once

#include <memory>
#include <optional>

#include "engine/engine_options.h"
#include "engine/record_trainer.h"
#include "network/learning_parameters.h"
#include "network/network.h"
#include "network/training_set.h"
#include "network/transfer.h"

class CompiledTrainer;

// One training run on one network and set. The legal sequence, asserted in
// debug builds:
//
//   TrainingEngine engine(network, set, settings, options);
//   engine.begin(parameters);              // once: the adaptation before the first epoch
//   engine.run_epoch(parameters);          // any number of times
//   engine.error(another_epoch_follows);   // between any two of the above, any number of times
//   engine.finish();                       // everything into the records; the destructor does it too
//
// error(false) may also come before begin (measure_error does only that).
// another_epoch_follows is a forecast, not a promise: training that stops
// after error(true) (a watch, converge mode) simply calls finish, which
// discards the passes ahead, as error(false) would.
// Until finish, the records may lag behind or hold passes ahead: read
// nothing of the network but through the engine, and change nothing of it,
// of the set or of the settings.
class TrainingEngine {
 public:
  TrainingEngine(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                 const EngineOptions& options = {});
  ~TrainingEngine();
  TrainingEngine(const TrainingEngine&) = delete;
  TrainingEngine& operator=(const TrainingEngine&) = delete;

  // Clears the accumulators and adapts eta and alpha to the changes the
  // network holds (network/backprop.h: clear_accumulators_and_adapt).
  void begin(LearningParameters& parameters);

  // One epoch: every pair forward and back, accumulating; the update; the
  // adaptation of eta and alpha.
  void run_epoch(LearningParameters& parameters);

  // The error of the weights as they stand (compute_error_on_records,
  // network/error_measure.h). With another epoch to follow it is measured
  // on that epoch's passes, run now, at no extra pass; asked again before
  // the next epoch it is the same error, at no pass at all.
  float error(bool another_epoch_follows);

  // The passes ahead discarded and everything in the records, as the record
  // engine would have left them; nothing may be called afterwards.
  void finish();

  // finish, then the error of the weights as they stand, measured so that
  // every record stays as training left it: one pass on the records, the
  // activations put back. For a trace that wants the error of the last
  // epoch too, when no progress line measured it.
  float finish_with_error();

  bool finished() const { return stage_ == Stage::finished; }

  // Whether the compiled engine does the work (for now).
  bool compiled() const { return compiled_ != nullptr; }

  // The dot product of the changes the last adaptation measured.
  float previous_dot_product() const { return previous_dot_product_; }

 private:
  enum class Stage { built, training, finished };
  void hand_over();
  void discard_passes_ahead();

  RecordTrainer records_;
  std::unique_ptr<CompiledTrainer> compiled_;
  Stage stage_ = Stage::built;
  float previous_dot_product_ = 0.0f;
  // The error of the weights as they stand, once measured; with passes ahead
  // when another epoch was said to follow.
  std::optional<float> error_;
  bool passes_ahead_ = false;
};

// The error of the network as it stands, by the compiled engine when it can
// vouch for the bits. Leaves every node with the activations of the last
// pair and changes nothing that training reads.
float measure_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options = {});
