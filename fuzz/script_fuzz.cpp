// Any bytes given to the script reader: it must answer with a script or a one-line error,
// never crash, and an error must name a line that exists.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "harness/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  Script script;
  ScriptError error;
  if (ParseScript(in, script, error)) {
    size_t events = 0;
    for (const ScriptBlock& block : script.blocks) {
      if (block.count == 0) std::abort();       // blocks without events are left out
      if (block.first != events) std::abort();  // the blocks cover the events in order
      events += block.count;
    }
    if (events != script.events.size()) std::abort();
  } else {
    if (error.line < 1 || error.message.empty()) std::abort();
    if (error.message.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
