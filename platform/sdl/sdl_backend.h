#pragma once
// The window backend. No SDL type appears outside platform/sdl/.

#include <memory>

#include "platform/backend.h"

std::unique_ptr<Backend> MakeSdlBackend();
