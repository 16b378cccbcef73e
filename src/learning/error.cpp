#include "learning/error.h"

#include <optional>

#include "engine/compiled_trainer.h"

float compute_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options) {
  if (auto compiled = compile_trainer(network, set, settings, options)) {
    const std::optional<float> error = compiled->compute_error();
    compiled->write_back();
    if (error) return *error;
  }
  return compute_error_on_records(network, set, settings);
}
