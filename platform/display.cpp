/*
 * Turns the program's free drawing calls into operations on one shared Framebuffer, and asks the
 * installed backend only to open, close, present and report retrace. Pixels therefore land in
 * memory whether or not a backend exists. The backend is looked up afresh at each call that needs
 * it. Failures are kept in one error code until it is read or a successful start clears it.
 */
#include "platform/display.h"

#include "platform/backend.h"

namespace {
Framebuffer screen;
int16_t last_error = kGraphicsOk;
bool graphics_open = false;
}  // namespace

Framebuffer& Screen() {
  return screen;
}

int16_t RegisterDriver() {
  Backend* backend = InstalledBackend();
  if (backend == nullptr || !backend->RegisterDriver()) {
    last_error = kGraphicsNotDetected;
    return last_error;
  }
  return 0;
}

// The incoming driver and mode are not read. On failure driver carries the error code, mode keeps
// its value and the screen is not reset.
void StartGraphics(int16_t& driver, int16_t& mode, const std::string& /*driver_path*/) {
  Backend* backend = InstalledBackend();
  if (backend == nullptr || !backend->OpenDisplay()) {
    last_error = kGraphicsNotDetected;
    driver = kGraphicsNotDetected;
    return;
  }
  graphics_open = true;
  driver = 3;  // the EGA/VGA driver
  mode = 1;
  screen.Reset();
  last_error = kGraphicsOk;
}

void SetMode(int16_t mode) {
  // Both modes give the same reset; a refused mode leaves pages and colour as they were.
  if (mode != 1 && mode != 0) {
    last_error = kGraphicsInvalidMode;
    return;
  }
  screen.Reset();
}

// Reading consumes the code: after a failed start the first call gives -2, the next 0.
int16_t LastError() {
  const int16_t code = last_error;
  last_error = kGraphicsOk;
  return code;
}

std::string ErrorText(int16_t code) {
  switch (code) {
    case 0:
      return "No error";
    case -1:
      return "(BGI) graphics not installed";
    case -2:
      return "Graphics hardware not detected";
    case -3:
      return "Device driver file not found";
    case -4:
      return "Invalid device driver file";
    case -5:
      return "Not enough memory to load driver";
    case -6:
      return "Out of memory in scan fill";
    case -7:
      return "Out of memory in flood fill";
    case -8:
      return "Font file not found";
    case -9:
      return "Not enough memory to load font";
    case -10:
      return "Invalid graphics mode for selected driver";
    case -11:
      return "Graphics error";
    case -12:
      return "Graphics I/O error";
    case -13:
      return "Invalid font file";
    case -14:
      return "Invalid font number";
    default:
      return "Graphics error (" + std::to_string(code) + ")";
  }
}

void CloseGraphics() {
  // Only a successful StartGraphics sets the flag, so a repeated close never reaches the backend.
  if (!graphics_open) return;
  graphics_open = false;
  if (Backend* backend = InstalledBackend()) backend->CloseDisplay();
}

void SetColour(int colour) {
  screen.SetColour(colour);
}
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  screen.DrawLine(x1, y1, x2, y2);
}
void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  screen.DrawRectangle(x1, y1, x2, y2);
}
void DrawCircle(int16_t x, int16_t y, int16_t r) {
  screen.DrawCircle(x, y, r);
}
void DrawText(int16_t x, int16_t y, std::string_view text) {
  screen.DrawText(x, y, text);
}
void ClearPage() {
  screen.ClearPage();
}
void SetDrawPage(int page) {
  screen.SetDrawPage(page);
}

void BeginPicture() {
  Backend* backend = InstalledBackend();
  // Set both ways, so a wanted picture also ends an earlier skip; with no backend, drawing goes
  // ahead.
  screen.SetDrawingSkipped(backend != nullptr && !backend->PictureWanted());
}

bool PictureSkipped() {
  return screen.DrawingSkipped();
}

void ShowPage(int page) {
  // The skip ends even if the page number is then ignored, so later drawing works again.
  screen.SetDrawingSkipped(false);
  screen.ShowPage(page);
  if (Backend* backend = InstalledBackend()) backend->PageShown();
}

bool RetraceInProgress() {
  Backend* backend = InstalledBackend();
  return backend != nullptr && backend->RetraceBit();
}
