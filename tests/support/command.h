// A program of the build as the command that runs it: in a cross build the
// programs run under the target's emulator (BPNET_EMULATOR, its words
// parted by spaces), in a native build by themselves. Built before a fork,
// so that the child only calls exec.
#pragma once

#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#ifndef BPNET_EMULATOR
#define BPNET_EMULATOR ""
#endif

class Command {
 public:
  explicit Command(const std::string& program, const std::vector<std::string>& arguments = {}) {
    std::istringstream emulator{BPNET_EMULATOR};
    for (std::string word; emulator >> word;) words_.push_back(word);
    words_.push_back(program);
    words_.insert(words_.end(), arguments.begin(), arguments.end());
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }

  // Replaces the calling process; returns only when that failed.
  void exec() const { execvp(argv_[0], argv_.data()); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};
