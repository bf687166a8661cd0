#include "text/standard_streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <streambuf>

#include "text/standard_streams_detail.h"

namespace mc {

using namespace standard_streams_detail;

// A standard output stream over its C stream, converting UTF-8 to the
// locale's set on the way (or not). It keeps no buffer of its own, so the C
// stream's buffering holds as before: line by line at a terminal.
class StandardStreams::Output : public std::streambuf {
 public:
  Output(std::FILE* file, const LocaleCharset* charset) : file_(file), charset_(charset) {}

  // The first write error (an errno value), 0 for none.
  int error() const { return error_; }
  bool outOfMemory() const { return outOfMemory_; }

  // Writes what waits (a character cut at the end included, escaped) and
  // flushes: the stream's last chance to report.
  void Finish() {
    if (!pending_.empty() && error_ == 0) {
      std::string local;
      charset_->FromUtf8(pending_, true, local);
      pending_.clear();
      Write(local.data(), local.size());
    }
    sync();
    if (std::ferror(file_) && error_ == 0) error_ = EIO;
  }

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    return Put(&character, 1) ? c : traits_type::eof();
  }
  std::streamsize xsputn(const char* text, std::streamsize size) override {
    return Put(text, static_cast<std::size_t>(size)) ? size : 0;
  }
  int sync() override {
    if (std::fflush(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
    return error_ == 0 ? 0 : -1;
  }

 private:
  bool Put(const char* text, std::size_t size) {
    if (charset_ == nullptr || !charset_->Converts()) return Write(text, size);
    try {
      pending_.append(text, size);
      std::string local;
      pending_.erase(0, charset_->FromUtf8(pending_, false, local));
      return Write(local.data(), local.size());
    } catch (const std::bad_alloc&) {
      outOfMemory_ = true;
      return false;
    }
  }

  bool Write(const char* bytes, std::size_t size) {
    errno = 0;
    if (size == 0 || std::fwrite(bytes, 1, size, file_) == size) return true;
    if (error_ == 0) error_ = errno != 0 ? errno : EIO;
    return false;
  }

  std::FILE* file_;
  const LocaleCharset* charset_;  // null: written as it is
  std::string pending_;           // the start of a character cut by the last write
  int error_ = 0;
  bool outOfMemory_ = false;
};

// Standard input in the locale's set, read as UTF-8.
class StandardStreams::Input : public std::streambuf {
 public:
  explicit Input(const LocaleCharset& charset) : charset_(charset) {}

 protected:
  int_type underflow() override {
    while (gptr() == egptr()) {
      if (ended_) return traits_type::eof();
      char chunk[4096];
      const long got = ReadStandardInput(chunk, sizeof chunk);
      if (got > 0) {
        raw_.append(chunk, static_cast<std::size_t>(got));
      } else {
        ended_ = true;
      }
      text_.clear();
      const std::size_t done = charset_.ToUtf8(raw_, ended_, !started_, text_);
      started_ = started_ || done > 0;
      raw_.erase(0, done);
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    }
    return traits_type::to_int_type(*gptr());
  }

 private:
  const LocaleCharset& charset_;
  std::string raw_;   // read, not yet converted: at most a cut character
  std::string text_;  // converted, being read
  bool started_ = false;
  bool ended_ = false;
};

StandardStreams::StandardStreams(std::string_view program, StreamExitCodes codes)
    : program_(program),
      codes_(codes),
      closedAtStart_(HoldStandardDescriptors()),
      charset_(LocaleCharset::FromEnvironment()) {
  outBuffer_ = std::make_unique<Output>(stdout, &charset_);
  errBuffer_ = std::make_unique<Output>(stderr, &charset_);
  out_ = std::make_unique<std::ostream>(outBuffer_.get());
  err_ = std::make_unique<std::ostream>(errBuffer_.get());
  err_->setf(std::ios::unitbuf);  // as std::cerr: each message as it is made
  // Read through a buffer of its own whatever the set: std::cin takes a
  // non-blocking descriptor's EAGAIN for the end of input.
  inBuffer_ = std::make_unique<Input>(charset_);
  in_ = std::make_unique<std::istream>(inBuffer_.get());
  // An input stream takes what its reading throws (memory running out
  // while a line grows) for a bad stream, and that for the end of input:
  // with badbit in its mask it throws again, up to main().
  in().exceptions(std::ios::badbit);
}

StandardStreams::~StandardStreams() = default;

void StandardStreams::KeepOutputUtf8() {
  out_->flush();
  outBuffer_ = std::make_unique<Output>(stdout, nullptr);
  out_->rdbuf(outBuffer_.get());
}

std::vector<std::string> StandardStreams::Arguments(int argc, char** argv) const {
  return Utf8Arguments(argc, argv, charset_);
}

std::istream& StandardStreams::in() { return *in_; }
std::ostream& StandardStreams::out() { return *out_; }
std::ostream& StandardStreams::err() { return *err_; }

int StandardStreams::Finish(int exitCode) {
  outBuffer_->Finish();
  int outError = closedAtStart_[1] ? EBADF : outBuffer_->error();
  if (outError == 0) outError = CloseStandardDescriptor(1);
  if (outError != 0) {
    *err_ << program_ << ": 标准输出无法写入 / standard output could not be written: "
          << (closedAtStart_[1] ? "it was closed" : std::strerror(outError)) << "\n";
  }
  errBuffer_->Finish();
  int errError = closedAtStart_[2] ? EBADF : errBuffer_->error();
  if (errError == 0) errError = CloseStandardDescriptor(2);
  if (outBuffer_->outOfMemory() || errBuffer_->outOfMemory()) return codes_.outOfResources;
  if (outError != 0 || errError != 0) return codes_.outputFailed;
  return exitCode;
}

int ReportOutOfResources(std::string_view program, std::string_view detail, std::string_view cause,
                         int code) {
  std::fwrite(program.data(), 1, program.size(), stderr);
  std::fputs(": ", stderr);
  std::fwrite(detail.data(), 1, detail.size(), stderr);
  if (!cause.empty()) {
    std::fputs(": ", stderr);
    std::fwrite(cause.data(), 1, cause.size(), stderr);
  }
  std::fputs("\n", stderr);
  std::fflush(stderr);
  return code;
}

bool AsksForJson(const std::vector<std::string>& args,
                 std::initializer_list<std::string_view> optionsWithValues) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (std::find(optionsWithValues.begin(), optionsWithValues.end(), args[i]) !=
        optionsWithValues.end()) {
      ++i;
    } else if (args[i] == "--") {
      return false;
    } else if (args[i] == "--json") {
      return true;
    }
  }
  return false;
}

}  // namespace mc
