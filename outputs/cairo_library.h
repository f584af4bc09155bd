#pragma once
// The chart library's functions, loaded the first time a chart is drawn: a run that draws
// none starts without it and the libraries it needs (a third of a short run's time).
// Where it is linked in whole (Windows), the same table points straight at it.

#include <cairo.h>

#include <string>

#define EVOFIELD_CAIRO_FUNCTIONS(X) \
  X(arc)                            \
  X(clip)                           \
  X(close_path)                     \
  X(create)                         \
  X(destroy)                        \
  X(fill)                           \
  X(image_surface_create)           \
  X(line_to)                        \
  X(move_to)                        \
  X(paint)                          \
  X(rectangle)                      \
  X(restore)                        \
  X(rotate)                         \
  X(save)                           \
  X(select_font_face)               \
  X(set_dash)                       \
  X(set_font_size)                  \
  X(set_line_join)                  \
  X(set_line_width)                 \
  X(set_source_rgb)                 \
  X(set_source_rgba)                \
  X(show_text)                      \
  X(status)                         \
  X(status_to_string)               \
  X(stroke)                         \
  X(surface_destroy)                \
  X(surface_finish)                 \
  X(surface_status)                 \
  X(surface_write_to_png_stream)    \
  X(text_extents)                   \
  X(translate)

struct CairoFunctions {
#define EVOFIELD_CAIRO_MEMBER(name) decltype(&::cairo_##name) name = nullptr;
  EVOFIELD_CAIRO_FUNCTIONS(EVOFIELD_CAIRO_MEMBER)
#undef EVOFIELD_CAIRO_MEMBER
};

// Loads the library once; "" when it is there, else why it is not.
std::string LoadCairo();
// The functions, loaded if they were not yet (a program that cannot load them ends).
const CairoFunctions& Cairo();
