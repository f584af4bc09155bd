#include "outputs/provenance.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "harness/quoted_path.h"
#include "outputs/json_text.h"
#include "outputs/settings_json.h"
#include "platform/system.h"
#include "sim/state_digest.h"

void ScriptDigester::Add(std::string_view bytes) {
  for (const unsigned char byte : bytes) {
    hash_ ^= byte;
    hash_ *= 0x100000001b3u;
  }
}

std::string ScriptDigester::Hex() const {
  return Hex64(hash_);
}

std::string ScriptDigest(std::string_view bytes) {
  ScriptDigester digester;
  digester.Add(bytes);
  return digester.Hex();
}

std::string ProvenanceJson(const Provenance& p) {
  std::string out = "{\"program\":\"evofield-headless\",\"version\":\"";
  out += p.version;
  out += "\",\"seed\":";
  AppendInt(out, p.seed);
  out += ",\"frames\":";
  AppendInt(out, p.frames);
  if (p.until_generation > 0) {
    out += ",\"until_generation\":";
    AppendInt(out, p.until_generation);
  }
  out += ",\"script_digest\":\"";
  out += p.script_digest;
  out += "\",\"settings\":[";
  for (size_t i = 0; i < p.populations.size(); ++i) {
    if (i > 0) out += ',';
    AppendSettingsJson(out, p.populations[i]);
  }
  out += "],\"frames_drawn\":";
  AppendInt(out, p.frames_drawn);
  out += ",\"draws\":";
  AppendInt(out, static_cast<int64_t>(p.draws));
  out += ",\"end\":\"";
  out += p.end_reason;
  out += "\",\"digest\":\"";
  out += p.run_digest;
  out += "\"}\n";
  return out;
}

std::string WriteFileWhole(const std::string& path, std::string_view text) {
  const std::string temporary = path + ".part";
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) return "cannot open " + QuotedPath(temporary) + ": " + std::strerror(errno);
  errno = 0;
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  ok = std::fflush(file) == 0 && ok;
  int cause = errno;
  ok = std::fclose(file) == 0 && ok;
  // std::filesystem::rename replaces an earlier file on Windows too, where std::rename
  // refuses to.
  std::error_code renamed;
  if (ok) std::filesystem::rename(PathOf(temporary), PathOf(path), renamed);
  if (!ok || renamed) {
    std::remove(temporary.c_str());
    const std::string reason = renamed      ? renamed.message()
                               : cause != 0 ? std::strerror(cause)
                                            : "unknown error";
    return "cannot write " + QuotedPath(path) + ": " + reason;
  }
  return "";
}
