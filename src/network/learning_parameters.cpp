// The adaptive learning rate.
#include "network/learning_parameters.h"

#include "network/rounding.h"

void adapt_to_dot_product(float dot, LearningParameters& parameters, float& previous_dot_product) {
  if (dot > 0.0f) {
    const double previous = previous_dot_product;
    // Grew by less than 5 %, or fell; never when the previous one was not positive.
    const bool steady = double{dot} < previous + previous * 0.05;
    if (steady && double{parameters.eta} < double{parameters.eta_bound} - 0.005) {
      parameters.eta = round_to_stored(double{parameters.eta} + double{parameters.eta_increase_rate});
      parameters.alpha = round_to_stored(double{parameters.alpha} + 0.01);
    }
  } else {
    // Zero, negative, or not a number after an overflow: start again gently.
    parameters.eta = 0.01f;
    parameters.alpha = 0.0f;
  }
  previous_dot_product = dot;
}
