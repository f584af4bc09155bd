#pragma once
// Graphics display services, under the names the rest of the program uses.
// All drawing goes to the shared Framebuffer; the installed backend presents it.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/framebuffer.h"

inline constexpr int16_t kGraphicsOk = 0;
inline constexpr int16_t kGraphicsNotDetected = -2;
inline constexpr int16_t kGraphicsInvalidMode = -10;

// Makes the display driver available; negative result = error code (also in LastError).
int16_t RegisterDriver();
// driver 0 = detect; detected driver and mode are written back. Failure sets LastError.
void StartGraphics(int16_t& driver, int16_t& mode, const std::string& driver_path);
// Mode 1: 640 x 350, 16 colours, two pages. Resets pages, colour 15, draw/show page 0.
void SetMode(int16_t mode);
// Last error code, 0 for none; reading it resets it.
int16_t LastError();
std::string ErrorText(int16_t code);
void CloseGraphics();

void SetColour(int colour);
void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawRectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void DrawCircle(int16_t x, int16_t y, int16_t r);
void DrawText(int16_t x, int16_t y, std::string_view text);
void ClearPage();
void SetDrawPage(int page);
void ShowPage(int page);

// Pictures nobody sees. A frame that starts a fresh page calls BeginPicture first: when
// the backend says that no one can see or capture that page while it is on view, every
// drawing operation leaves the pages alone until the next ShowPage, which ends the
// picture. Whatever the program computes around its drawing goes on all the same, so
// only pixels that nobody looks at are saved.
void BeginPicture();
// True between a BeginPicture whose picture nobody wants and the next ShowPage.
bool PictureSkipped();

// Bit 3 of the colour adapter's input status register: 1 during vertical retrace.
bool RetraceInProgress();

// The pages themselves, for tests, screenshots and presentation.
Framebuffer& Screen();
