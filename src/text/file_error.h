// Why a text file was refused: in xor.net, on line 4, "the node count of
// layer 2" was expected and "abc" found. Readers return it; the commands
// show it.
#pragma once

#include <string>

struct FileError {
  std::string file;
  int line = 0;          // the physical line, from 1
  std::string expected;  // "a number", "the node count of layer 2 from 0 to 32767"
  std::string found;     // "\"abc\"", "40000", "the end of the file"

  // "xor.trn, line 3: expected a number, found "abc""
  std::string message() const {
    return file + ", line " + std::to_string(line) + ": expected " + expected + ", found " + found;
  }
};
