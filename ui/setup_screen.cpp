#include "ui/setup_screen.h"

#include "platform/display.h"
#include "platform/keyboard.h"
#include "sim/population.h"

// Placeholder until the real screen exists: start with the defaults, quit on the next visit.
void SetupScreen(World& world, int32_t& page) {
  static int visits = 0;
  ShowPage(0);
  SetDrawPage(0);
  ClearPage();
  ReleaseHeap(world.HeapMark);
  if (visits++ > 0) {
    world.QuitRequested = true;
    return;
  }
  CreatePopulation(world);
  page = 0;
  ShowPage(0);
  world.ReturnToMenu = false;
}
