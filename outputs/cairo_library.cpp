#include "outputs/cairo_library.h"

#include <cstdio>
#include <cstdlib>

#if defined(EVOFIELD_CAIRO_ON_DEMAND)
#include <dlfcn.h>
#endif

namespace {

CairoFunctions functions;

std::string Load() {
#if defined(EVOFIELD_CAIRO_ON_DEMAND)
  // The library's own name for this interface, as the package installs it.
  void* library = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return std::string("cannot load the chart library: ") + dlerror();
#define EVOFIELD_CAIRO_FIND(name)                                                              \
  functions.name = reinterpret_cast<decltype(functions.name)>(dlsym(library, "cairo_" #name)); \
  if (functions.name == nullptr) return "the chart library lacks cairo_" #name;
  EVOFIELD_CAIRO_FUNCTIONS(EVOFIELD_CAIRO_FIND)
#undef EVOFIELD_CAIRO_FIND
#else
#define EVOFIELD_CAIRO_LINKED(name) functions.name = &::cairo_##name;
  EVOFIELD_CAIRO_FUNCTIONS(EVOFIELD_CAIRO_LINKED)
#undef EVOFIELD_CAIRO_LINKED
#endif
  return "";
}

}  // namespace

std::string LoadCairo() {
  static const std::string kOutcome = Load();
  return kOutcome;
}

const CairoFunctions& Cairo() {
  // Whoever draws has asked LoadCairo first; this only covers a caller that lays a chart
  // out directly, which cannot go on without the library.
  if (const std::string missing = LoadCairo(); !missing.empty()) {
    std::fprintf(stderr, "%s\n", missing.c_str());
    std::abort();
  }
  return functions;
}
