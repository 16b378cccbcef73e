// Reading text files with the grammar of the formatted conversions.
#include "text/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "text/number_syntax.h"

namespace {

// The piece read from the file at a time.
constexpr std::size_t kPiece = 65536;

}  // namespace

TextReader::TextReader(std::string text, std::string name) : name_(std::move(name)), buffer_(std::move(text)) {
  // The text ends at a Ctrl-Z end-of-file mark.
  const std::size_t mark = buffer_.find('\x1a');
  if (mark != std::string::npos) buffer_.erase(mark);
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
  TextReader reader{std::string{}, path};
  reader.file_ = std::move(file);
  reader.identity_ = FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
  reader.start_reading();
  // A file that cannot be read at all is refused like one that cannot be
  // opened.
  if (std::ferror(reader.file_.get())) return std::nullopt;
  return reader;
}

void TextReader::start_reading() {
  buffer_.clear();
  position_ = 0;
  line_ = 1;
  std::clearerr(file_.get());
  source_ended_ = std::fseek(file_.get(), 0, SEEK_SET) != 0;
  // The size it has now is where the text ends. A file whose size the system
  // does not tell (0 under /proc) is read to its end.
  struct stat status {};
  unread_ = ::fstat(::fileno(file_.get()), &status) == 0 && status.st_size > 0
                ? static_cast<std::uint64_t>(status.st_size)
                : std::numeric_limits<std::uint64_t>::max();
  read_piece();
}

void TextReader::read_piece() const {
  if (source_ended_) return;
  buffer_.erase(0, position_);
  position_ = 0;
  const std::size_t kept = buffer_.size();
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, unread_));
  buffer_.resize(kept + wanted);
  const std::size_t got = std::fread(buffer_.data() + kept, 1, wanted, file_.get());
  buffer_.resize(kept + got);
  unread_ -= got;
  // A short read is the end of the file or an error: the text ends there.
  source_ended_ = got < wanted || unread_ == 0;
  const std::size_t mark = buffer_.find('\x1a', kept);
  if (mark != std::string::npos) {
    buffer_.erase(mark);
    source_ended_ = true;
  }
}

int TextReader::peek_beyond_buffer(std::size_t ahead) const {
  while (position_ + ahead >= buffer_.size()) {
    if (source_ended_) return -1;
    read_piece();
  }
  return static_cast<unsigned char>(buffer_[position_ + ahead]);
}

void TextReader::skip_blanks() {
  for (int byte = peek(0); byte >= 0 && is_blank(byte); byte = peek(0)) {
    if (byte == '\n') ++line_;
    ++position_;
  }
}

bool TextReader::at_end_of_file() {
  skip_blanks();
  return peek(0) < 0;
}

void TextReader::skip_line() {
  for (int byte = peek(0); byte >= 0 && byte != '\n'; byte = peek(0)) ++position_;
}

std::optional<std::string> TextReader::read_number_text(bool real) {
  skip_blanks();
  const std::size_t length = number_length([this](std::size_t ahead) { return peek(ahead); }, real);
  if (length == 0) return std::nullopt;
  std::string text = buffer_.substr(position_, length);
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

std::optional<float> TextReader::read_written_real() {
  if (auto number = read_real()) return number;
  const std::size_t length = nonfinite_length([this](std::size_t ahead) { return peek(ahead); });
  if (length == 0) return std::nullopt;
  const std::string text = buffer_.substr(position_, length);
  position_ += length;
  return nonfinite_value(text);
}

void TextReader::rewind() {
  if (file_) {
    start_reading();
  } else {
    position_ = 0;
    line_ = 1;
  }
}

std::string TextReader::upcoming_text() const {
  std::string text;
  for (int byte = peek(0); byte >= 0 && byte != '\n' && byte != '\r' && text.size() < 20;
       byte = peek(text.size())) {
    text.push_back(static_cast<char>(byte));
  }
  return text;
}
