/*
 * Hashes a script's bytes and sets out a run's record as one line of JSON, with its keys in a
 * fixed order so that equal records give equal bytes.
 */
#include "outputs/provenance.h"

#include "outputs/json_text.h"
#include "outputs/settings_json.h"
#include "sim/state_digest.h"

// The state carries over between calls, so "ab" gives the same digest as "a" followed by "b".
// Bytes are taken as unsigned, since a sign-extended one would change the upper bits, and the
// product wraps modulo 2^64.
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
  // The strings go in unescaped, so they must hold no quotes, backslashes or control characters.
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
