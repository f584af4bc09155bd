/*
 * Builds a picture's file name from the local time, or from the word "screenshot" when LocalTime
 * fails, and asks `taken` about each candidate until one is free.
 */
#include "platform/sdl/picture_name.h"

#include "platform/system.h"

std::string PictureName(std::time_t now, const std::string& extension,
                        const std::function<bool(const std::string&)>& taken) {
  std::tm local{};
  char stamp[32] = "screenshot";
  if (LocalTime(now, local)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string stem = "evofield-" + std::string(stamp);
  std::string name = stem + "." + extension;
  for (int copy = 2; taken(name); ++copy)
    name = stem + "-" + std::to_string(copy) + "." + extension;
  return name;
}
