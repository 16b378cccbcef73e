// The console of the fuzz targets: input from the fuzzer's bytes, then
// either the end of input or, for targets that only ever wait for Enter,
// line ends without end. Output is not kept (a long run would hold
// megabytes), but every byte of it is read, so that text built from freed or
// unwritten memory shows under the sanitizers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "text/console.h"

class FuzzConsole final : public Console {
 public:
  FuzzConsole(std::string_view input, bool endless_enter)
      : input_(input), endless_enter_(endless_enter) {}

  // Input ends early, before the next byte, once `ended` says so.
  void end_input_when(std::function<bool()> ended) { ended_ = std::move(ended); }

  void write(std::string_view text) override { consume(text); }
  void clear_screen() override { consume("\f"); }
  void note(std::string_view line) override { consume(line); }

 protected:
  int read_byte() override {
    if (ended_ && ended_()) return kEndOfInput;
    if (position_ < input_.size()) return static_cast<unsigned char>(input_[position_++]);
    return endless_enter_ ? '\n' : kEndOfInput;
  }

 private:
  // Summed in a register and stored once: storing to the volatile sum after
  // every byte took the dialogue twice as long here.
  void consume(std::string_view text) {
    unsigned sum = checksum_;
    for (char c : text) sum = sum * 31u + static_cast<unsigned char>(c);
    checksum_ = sum;
  }

  std::string_view input_;
  std::size_t position_ = 0;
  bool endless_enter_;
  std::function<bool()> ended_;
  volatile unsigned checksum_ = 0;
};
