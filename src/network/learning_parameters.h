// The four parameters of the learning rule, as the state keeps them and as
// training reads and adapts them, with the values a session starts with; and
// the rule that adapts eta and alpha, shared by both training engines.
#pragma once

struct LearningParameters {
  float eta = 0.01f;                // the learning rate
  float alpha = 0.0f;               // the momentum factor
  float eta_bound = 0.7f;           // eta grows only while below this, less 0.005
  float eta_increase_rate = 0.01f;  // what eta grows by in one step
};

// The adaptation once dot, the single-precision sum of change *
// previous_change over every trained edge, is measured. Comparing strictly:
//   dot > 0: raise eta by eta_increase_rate and alpha by 0.01 when
//            dot < 1.05 * previous_dot_product and eta < eta_bound - 0.005;
//   dot <= 0 (or not a number): eta = 0.01, alpha = 0.
// previous_dot_product becomes dot.
void adapt_to_dot_product(float dot, LearningParameters& parameters, float& previous_dot_product);
