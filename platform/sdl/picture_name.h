#pragma once

#include <ctime>
#include <functional>
#include <string>

// Where the window puts a screenshot or a movie the person asked for: the working folder,
// named by the local time ("png" or "gif"). Two asked for within one second would share
// that name, and the second would replace the first, so a name already taken gets "-2",
// "-3", ... before its extension.
std::string PictureName(std::time_t now, const std::string& extension,
                        const std::function<bool(const std::string&)>& taken);
