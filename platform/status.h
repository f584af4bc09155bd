#pragma once
// What an operation that can fail hands back: success, or the one line that says why it
// failed, ready to be shown to the user (the caller adds what it was doing and where).

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

class [[nodiscard]] Status {
 public:
  Status() = default;  // success
  static Status Failure(std::string message) { return Status(std::move(message)); }

  bool Ok() const { return !failed_; }
  explicit operator bool() const { return !failed_; }
  const std::string& Message() const { return message_; }

  // The same failure with `context` before its message ("plot: cannot write 'p.png': ");
  // success stays success.
  Status Within(const std::string& context) const {
    return failed_ ? Failure(context + message_) : Status();
  }

 private:
  explicit Status(std::string message) : message_(std::move(message)), failed_(true) {}

  std::string message_;
  bool failed_ = false;
};

// How every program says a failure: one line on standard error, "PROGRAM: message", with any
// line end inside the message folded into a space so that one failure stays one line.
inline std::string FailureLine(std::string_view program, const std::string& message) {
  std::string line(program);
  line += ": ";
  line += message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line;
}

// Says `message` as FailureLine does and hands back `exit_code`, for `return Complain(...)`.
inline int SayFailure(std::string_view program, const std::string& message, int exit_code) {
  std::fprintf(stderr, "%s\n", FailureLine(program, message).c_str());
  return exit_code;
}
