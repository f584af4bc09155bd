#pragma once
// A text file written as the run goes, in whole lines; "-" is standard output.
//
// Opening keeps what the file holds: it is emptied only at the first write out (or at
// Close), so outputs can all be opened before any is touched, and Discard() leaves a file
// as it was when a later one cannot be opened.
//
// What is written collects in a buffer of its own and goes to the file only up to its
// last complete line, so at every moment, even when the process is killed, the file ends
// with a whole line. A failed write is remembered with its cause, so the run can stop
// with one clear line, and a regular file is then cut back to its last whole line.
//
// A path ending in ".zst" is written compressed with zstd, as a series of complete zstd
// frames, each holding whole lines: at every moment the file is a valid zstd stream whose
// text ends with a whole line, and a failed write cuts it back to its last whole frame.

#include <string>
#include <string_view>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // `what` names the file in messages ("trace", "generations").
  bool Open(const std::string& path, const std::string& what);
  bool IsOpen() const { return fd_ >= 0; }
  // False once any write has failed; Error() then tells why.
  bool Write(std::string_view text);
  // Writes out every whole line held back; false when anything written was lost.
  bool Flush();
  // Flushes and closes; false when anything written since Open was lost.
  bool Close();
  // Closes without writing anything: the file keeps what it held before Open, and a file
  // that Open made is removed.
  void Discard();
  const std::string& Error() const { return error_; }

 private:
  static constexpr size_t kBufferSize = 1 << 16;
  // Compressed, each frame holds this much text or more: large enough to compress well.
  static constexpr size_t kCompressedChunk = 1 << 20;

  bool WriteOut(size_t count);
  bool Replace();
  bool WriteBytes(const char* data, size_t count);
  bool Compressing() const { return compressor_ != nullptr; }
  void Fail(const char* verb, int cause);

  int fd_ = -1;
  bool is_stdout_ = false;
  std::string path_;
  std::string what_;
  std::string error_;
  std::string buffer_;
  void* compressor_ = nullptr;  // a zstd compression context while compressing
  std::string compressed_;
  int64_t committed_ = 0;  // bytes of whole zstd frames written
  bool made_ = false;      // Open made the file
  bool replaced_ = false;  // the file's old content has been cut away
};

// Whether `path` names a file that OutputFile compresses, and whether this build can.
bool IsCompressedPath(const std::string& path);
bool CompressionAvailable();
