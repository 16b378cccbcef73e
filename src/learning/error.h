// The error measure, by the compiled engine when it can vouch for the bits
// (see engine/compiled_trainer.h), on the records otherwise.
#pragma once

#include "engine/engine_options.h"
#include "network/error_measure.h"

float compute_error(const Network& network, const TrainingSet& set, const TransferSettings& settings,
                    const EngineOptions& options = {});
