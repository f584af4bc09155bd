#pragma once
// A text file written as the run goes, through a large buffer; "-" is standard output.
// A failed write is remembered with its cause, so the run can stop with one clear line.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `what` names the file in messages ("trace", "generations").
  bool Open(const std::string& path, const std::string& what);
  bool IsOpen() const { return file_ != nullptr; }
  // False once any write has failed; Error() then tells why.
  bool Write(std::string_view text);
  // Flushes and closes; false when anything written since Open was lost.
  bool Close();
  const std::string& Error() const { return error_; }

 private:
  void Fail(const char* verb);
  std::FILE* file_ = nullptr;
  bool is_stdout_ = false;
  std::string path_;
  std::string what_;
  std::string error_;
  std::vector<char> buffer_;
};
