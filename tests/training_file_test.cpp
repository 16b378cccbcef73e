/*
 * Tests read_training_set on text alone. Numbers are read as one stream whatever the line breaks,
 * and each pair takes inputs values and then outputs values. kLoads lists accepted files with the
 * pairs they give, and kRefused lists files with the exact message, which names the file, the line
 * and the text from the bad point to the line's end. The last test reads the example files shipped
 * with the program.
 */
#include "training/training_file.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LoadCase {
  const char* name;
  std::string text;
  int inputs, outputs;
  TrainingSet expected;
};

const TrainingSet kXor = {{{0, 0}, {0}}, {{0, 1}, {1}}, {{1, 0}, {1}}, {{1, 1}, {0}}};

// With 2 inputs and 1 output, 12 numbers give 4 pairs; with 3 inputs the same 12 give 3. A pair
// cut short is padded with zeros: 0 0 0 1 5 with 2 inputs and 2 outputs gives (0 0 | 0 1) and (5 0
// | 0 0). A file with no numbers still gives one pair, with empty vectors rather than zeros.
const LoadCase kLoads[] = {
    {"one pair a line", "0 0 0\n0 1 1\n1 0 1\n1 1 0\n", 2, 1, kXor},
    {"all on one line", "0 0 0 0 1 1 1 0 1 1 1 0", 2, 1, kXor},
    {"one number a line, tabs, blank lines", "0\n0\n\t0\n\n0\n1\n1\n1\n0\n1\n1\n1\n0\n\n\n", 2, 1, kXor},
    {"DOS line ends and an end mark", "0 0 0\r\n0 1 1\r\n1 0 1\r\n1 1 0\r\n\x1a", 2, 1, kXor},
    {"anything after the end mark is not read", "0 0 0\r\n0 1 1\r\n1 0 1\r\n1 1 0\r\n\x1agarbage", 2, 1,
     kXor},
    // clang-format off
    {"three inputs take the values as they come", "0 0 0\n0 1 1\n1 0 1\n1 1 0\n", 3, 1,
     {{{0, 0, 0}, {0}}, {{1, 1, 1}, {0}}, {{1, 1, 1}, {0}}}},
    {"a last pair cut short is completed with zeros", "0 0 0 1 1", 2, 1, {{{0, 0}, {0}}, {{1, 1}, {0}}}},
    {"cut short in the inputs", "0 0 0 1 5", 2, 2, {{{0, 0}, {0, 1}}, {{5, 0}, {0, 0}}}},
    {"reals of every form", "-0.5 .25 1e-3 +2. 7E1 -3", 2, 1,
     {{{-0.5f, 0.25f}, {1e-3f}}, {{2.0f, 70.0f}, {-3.0f}}}},
    // clang-format on
    {"only white space gives one pair with empty vectors", " \n\t\r\n  \n", 2, 1, {{{}, {}}}},
    {"an empty file the same", "", 2, 1, {{{}, {}}}},
    {"a one-layer network counts its layer twice", "1 2 3 4", 2, 2, {{{1, 2}, {3, 4}}}},
    {"no input nodes", "5 6", 0, 1, {{{}, {5}}, {{}, {6}}}},
};

// Each result is compared pair by pair, inputs and targets separately, so a failure names the
// pair.
TEST(ReadTrainingSet, ReadsPairsInFileOrder) {
  for (const LoadCase& c : kLoads) {
    SCOPED_TRACE(c.name);
    TextReader reader{c.text, "set.trn"};
    const TrainingFileResult result = read_training_set(reader, c.inputs, c.outputs);
    ASSERT_TRUE(result.set.has_value()) << result.error.message();
    ASSERT_EQ(result.set->size(), c.expected.size());
    for (std::size_t p = 0; p < c.expected.size(); ++p) {
      EXPECT_EQ((*result.set)[p].inputs, c.expected[p].inputs) << "pair " << p;
      EXPECT_EQ((*result.set)[p].targets, c.expected[p].targets) << "pair " << p;
    }
  }
}

struct RefusedCase {
  std::string text;
  int inputs, outputs;
  std::string message;
};

// A number ends where its characters stop, so 1,1 reads 1 and then fails at the comma. Blank
// lines, CR LF ones too, count toward the line number. A sign alone, inf and comment lines are
// refused.
const RefusedCase kRefused[] = {
    {"0 0 x\n", 2, 1, "bad.trn, line 1: expected a number, found \"x\""},
    {"0 0 0\n0 abc 1\n1 0 1\n", 2, 1, "bad.trn, line 2: expected a number, found \"abc 1\""},
    {"0 0 0\r\n\r\n1,1 0\r\n", 2, 1, "bad.trn, line 3: expected a number, found \",1 0\""},
    {"0 0 0\n1 1 -\n", 2, 1, "bad.trn, line 2: expected a number, found \"-\""},
    {"# comment\n0 0 0\n", 2, 1, "bad.trn, line 1: expected a number, found \"# comment\""},
    {"0 0 0 1 1 0 inf", 2, 1, "bad.trn, line 1: expected a number, found \"inf\""},
    // Every pair would read nothing: refused rather than read for ever.
    {"\n 1 1\n", 0, 0,
     "bad.trn, line 2: expected no values for a network without input or output nodes, found \"1 1\""},
};

TEST(ReadTrainingSet, RefusesTextThatIsNotANumber) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.text);
    TextReader reader{c.text, "bad.trn"};
    const TrainingFileResult result = read_training_set(reader, c.inputs, c.outputs);
    EXPECT_FALSE(result.set.has_value());
    EXPECT_EQ(result.error.message(), c.message);
  }
}

// Zero inputs and outputs are refused only when values appear; a file of white space still gives
// its one empty pair.
TEST(ReadTrainingSet, ANetworkWithoutNodesStillReadsAnEmptyFile) {
  TextReader reader{"  \n", "empty.trn"};
  const TrainingFileResult result = read_training_set(reader, 0, 0);
  ASSERT_TRUE(result.set.has_value());
  EXPECT_EQ(result.set->size(), 1u);
}

}  // namespace

namespace {

TEST(ReadTrainingSet, TheShippedFilesLoad) {
  std::optional<TextReader> xor_file = TextReader::open(BPNET_EXAMPLES_DIR "/xor.trn");
  ASSERT_TRUE(xor_file.has_value());
  const TrainingFileResult xor_set = read_training_set(*xor_file, 2, 1);
  ASSERT_TRUE(xor_set.set.has_value());
  ASSERT_EQ(xor_set.set->size(), 4u);
  EXPECT_EQ((*xor_set.set)[3].inputs, (std::vector<float>{1, 1}));
  EXPECT_EQ((*xor_set.set)[3].targets, std::vector<float>{0});

  // The digits file is read with 64 inputs and 10 outputs, 74 numbers a pair.
  std::optional<TextReader> digits_file = TextReader::open(BPNET_EXAMPLES_DIR "/digits.trn");
  ASSERT_TRUE(digits_file.has_value());
  const TrainingFileResult digits = read_training_set(*digits_file, 64, 10);
  ASSERT_TRUE(digits.set.has_value()) << digits.error.message();
  ASSERT_EQ(digits.set->size(), 1797u);
  for (const TrainingPair& pair : *digits.set) {
    float ones = 0.0f;
    for (float target : pair.targets) ones += target;
    ASSERT_EQ(ones, 1.0f);  // one-hot: the file's lines were not cut or merged
  }
}

}  // namespace
