// Any bytes given to the session reader: it must answer with a session whose events are in
// the order a replay relies on, or with a one-line error, and never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "harness/session/session_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  Session session;
  std::string error;
  if (!ParseSession(in, session, error)) {
    if (error.empty() || error.find('\n') != std::string::npos) std::abort();
    return 0;
  }
  int64_t last_read = -1;
  for (const SessionKey& key : session.keys) {
    if (key.visible > key.read || key.visible <= last_read) std::abort();
    last_read = key.read;
  }
  int64_t last_call = -1;
  for (const SessionPointer& pointer : session.pointers) {
    if (pointer.call <= last_call) std::abort();
    last_call = pointer.call;
  }
  if (session.end.call < last_read || session.end.call < last_call) std::abort();
  const auto whole = [](const SessionCheckpoint& c) {
    if (c.digest.creature_parts.size() != static_cast<size_t>(c.digest.population)) std::abort();
  };
  for (const SessionCheckpoint& c : session.starts) whole(c);
  for (const SessionCheckpoint& c : session.frames) whole(c);
  whole(session.end.checkpoint);
  return 0;
}
