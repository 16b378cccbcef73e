// Reading text files with the grammar of the formatted conversions.
#include "text/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/number_syntax.h"

namespace {

std::optional<std::string> read_all(std::FILE* file) {
  std::string text;
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  if (std::ferror(file)) return std::nullopt;
  return text;
}

// The text ends at a Ctrl-Z end-of-file mark.
void cut_at_end_mark(std::string& text) {
  const std::size_t mark = text.find('\x1a');
  if (mark != std::string::npos) text.erase(mark);
}

}  // namespace

TextReader::TextReader(std::string text, std::string name)
    : text_(std::move(text)), name_(std::move(name)) {
  cut_at_end_mark(text_);
}

std::optional<TextReader> TextReader::open(const std::string& path) {
  // Only a regular file is read: a pipe with no writer would wait for ever
  // and a device such as /dev/zero would never end. Opening without waiting
  // lets a pipe be refused like any file that cannot be opened.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      ::fcntl(descriptor, F_SETFL, O_RDONLY) != 0) {
    ::close(descriptor);
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, FileCloser> file{::fdopen(descriptor, "rb")};
  if (!file) {
    ::close(descriptor);
    return std::nullopt;
  }
  auto text = read_all(file.get());
  if (!text) return std::nullopt;
  TextReader reader{std::move(*text), path};
  reader.file_ = std::move(file);
  reader.identity_ = FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  return reader;
}

int TextReader::peek(std::size_t ahead) const {
  const std::size_t at = position_ + ahead;
  return at < text_.size() ? static_cast<unsigned char>(text_[at]) : -1;
}

void TextReader::skip_blanks() {
  while (position_ < text_.size() && is_blank(static_cast<unsigned char>(text_[position_]))) {
    ++position_;
  }
}

bool TextReader::at_end_of_file() {
  skip_blanks();
  return position_ >= text_.size();
}

void TextReader::skip_line() {
  while (position_ < text_.size() && text_[position_] != '\n') ++position_;
}

std::optional<std::string> TextReader::read_number_text(bool real) {
  skip_blanks();
  const std::size_t length = number_length([this](std::size_t ahead) { return peek(ahead); }, real);
  if (length == 0) return std::nullopt;
  std::string text = text_.substr(position_, length);
  position_ += length;
  return text;
}

std::optional<long long> TextReader::read_integer() {
  const auto text = read_number_text(false);
  if (!text) return std::nullopt;
  return integer_value(*text);
}

std::optional<float> TextReader::read_real() {
  const auto text = read_number_text(true);
  if (!text) return std::nullopt;
  return real_value(*text);
}

void TextReader::rewind() {
  position_ = 0;
  if (!file_) return;
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0) return;
  if (auto text = read_all(file_.get())) {
    text_ = std::move(*text);
    cut_at_end_mark(text_);
  }
}

int TextReader::line() const {
  int line = 1;
  for (std::size_t i = 0; i < position_ && i < text_.size(); ++i) {
    if (text_[i] == '\n') ++line;
  }
  return line;
}

std::string TextReader::upcoming_text() const {
  std::string text;
  for (std::size_t i = position_; i < text_.size() && text.size() < 20; ++i) {
    if (text_[i] == '\n' || text_[i] == '\r') break;
    text.push_back(text_[i]);
  }
  return text;
}
