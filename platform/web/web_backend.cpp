#include "platform/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/companion_data.h"
#include "platform/host/host_backend.h"
#include "platform/host/picture.h"
#include "platform/host/run_status.h"
#include "platform/keyboard.h"
#include "platform/web/web_keys.h"

// The page's side of each call is in Module.evofieldPage (web/page.js). The JavaScript
// in these bodies is kept as written.
// clang-format off

EM_JS(int, PageOpen, (), { return Module.evofieldPage.open() ? 1 : 0; });

EM_JS(int, PageNextEvent, (int* ints, char* code, int code_size, char* key, int key_size), {
  const e = Module.evofieldPage.events.shift();
  if (!e) return 0;
  HEAP32[(ints >> 2) + 0] = e.a | 0;
  HEAP32[(ints >> 2) + 1] = e.b | 0;
  stringToUTF8(e.code || "", code, code_size);
  stringToUTF8(e.key || "", key, key_size);
  return e.t;
});

// Sleeps until the page queues an event or `ms` milliseconds have passed (no limit: -1).
EM_ASYNC_JS(void, PageWait, (int ms), {
  await new Promise((resolve) => {
    const page = Module.evofieldPage;
    if (page.events.length > 0) {
      resolve();
      return;
    }
    let timer = 0;
    const done = () => {
      clearTimeout(timer);
      page.wake = null;
      resolve();
    };
    if (ms >= 0) timer = setTimeout(done, ms);
    page.wake = done;
  });
});

// Lets the browser run its own work (events, drawing) and comes back at once: a message to
// itself, which timers' minimum delays do not hold up.
EM_ASYNC_JS(void, PageBreathe, (), {
  await new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
});

EM_JS(void, PageShowPicture, (const uint8_t* rgba),
      { Module.evofieldPage.show(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 350 * 4)); });

EM_JS(void, PageShowStatus,
      (int state, int paused, double frame, double generation, double run, int natives,
       int strangers, double best, double mean, int speed, int urgent, int movie),
      {
        Module.evofieldPage.status({
          state : [ "setup", "running", "ended" ][state],
          paused : paused != 0,
          frame : frame,
          generation : generation,
          run : run,
          natives : natives,
          strangers : strangers,
          best : best,
          mean : mean,
          speed : [ "x1", "x4", "fastest" ][speed], urgent : urgent != 0, movie : movie != 0
        });
      });

EM_JS(void, PageToggleFullscreen, (), { Module.evofieldPage.toggleFullscreen(); });
EM_JS(void, PageScreenshot, (const uint8_t* rgba), {
  Module.evofieldPage.screenshot(new Uint8ClampedArray(HEAPU8.buffer, rgba, 640 * 350 * 4));
});
// A copy of the movie's bytes: the program's memory may move before the page saves them.
EM_JS(void, PageMovie, (const char* bytes, double size), {
  Module.evofieldPage.movie(HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, PageMovieFailed, (const char* reason),
      { Module.evofieldPage.movieFailed(UTF8ToString(reason)); });
EM_JS(void, PageCursor, (int drawn), { Module.evofieldPage.cursor(drawn != 0); });
EM_JS(void, PageEnded, (int code), { Module.evofieldPage.ended(code); });
EM_JS(void, PageScriptError, (int line, const char* message),
      { Module.evofieldPage.scriptError(line, UTF8ToString(message)); });
EM_JS(void, PageScriptDone, (const char* message),
      { Module.evofieldPage.scriptDone(UTF8ToString(message)); });
EM_JS(char*, PageScript, (), {
  const text = Module.evofieldPage.script || "";
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

// clang-format on

namespace {

enum PageEvent {
  kNone,
  kKeyDown,
  kKeyUp,
  kMove,
  kButton,
  kFocus,
  kVisible,
  kExposed,
  kControl,
  kQuit
};

// The picture (0xAARRGGBB) as the canvas's bytes (R, G, B, A).
void ToRgba(const uint32_t* argb, std::vector<uint8_t>& rgba) {
  rgba.resize(static_cast<size_t>(kScreenWidth) * kScreenHeight * 4);
  for (size_t i = 0; i < static_cast<size_t>(kScreenWidth) * kScreenHeight; ++i) {
    const uint32_t p = argb[i];
    rgba[i * 4 + 0] = static_cast<uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<uint8_t>(p);
    rgba[i * 4 + 3] = 255;
  }
}

class WebBackend final : public HostBackend {
 public:
  WebBackend() : HostBackend(NsSinceMidnight(), NowMs()) { SetRetraceWaits(false); }

  bool OpenDisplay() override {
    open_ = PageOpen() != 0;
    if (open_) DisplayOpened(kNanosPerSecond / 60);
    return open_;
  }
  void CloseDisplay() override { open_ = false; }

 private:
  static int64_t NowMs() { return static_cast<int64_t>(emscripten_get_now() * 1e6); }
  static int64_t NsSinceMidnight() {
    const double ms = EM_ASM_DOUBLE({
      const d = new Date();
      return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000 +
             d.getMilliseconds();
    });
    return static_cast<int64_t>(ms * 1e6);
  }
  // The browser's clock costs more than a frame's work when read at every platform call (as
  // fast as possible, dozens of times a frame): it is read again every few calls, and after
  // every sleep. A few microseconds late changes nothing the program sees but when.
  int64_t SteadyNs() const override {
    constexpr int kReadsPerLook = 8;
    if (clock_reads_++ % kReadsPerLook == 0) steady_ns_ = NowMs();
    return steady_ns_;
  }
  bool DisplayOpen() const override { return open_; }
  void PumpEvents() override;
  void WaitEvents(int timeout_ms) override {
    PageWait(timeout_ms);
    clock_reads_ = 0;
    PumpEvents();
  }
  void Breathe() override {
    PageBreathe();
    clock_reads_ = 0;
  }
  void ShowPicture(const uint32_t* picture) override {
    ToRgba(picture, rgba_);
    PageShowPicture(rgba_.data());
  }
  void ShowStatus(const RunStatus& s, const ControlState& c, bool urgent) override {
    // Faster than the PC, the page hears of a frame at most every 50 ms; paused, of each.
    constexpr int64_t kStatusIntervalNs = 50'000'000;
    const int64_t now = NowMs();
    if (!urgent && !c.paused && now - status_ns_ < kStatusIntervalNs) return;
    status_ns_ = now;
    PageShowStatus(static_cast<int>(s.state), c.paused ? 1 : 0, static_cast<double>(s.frame),
                   static_cast<double>(s.generation), static_cast<double>(s.run), s.natives,
                   s.strangers, static_cast<double>(s.best_fitness), s.mean_fitness,
                   static_cast<int>(c.speed), urgent ? 1 : 0, c.recording_movie ? 1 : 0);
  }
  void ToggleFullscreen() override { PageToggleFullscreen(); }
  void SaveScreenshot(const PagePixels& page) override {
    std::vector<uint32_t> argb(page.size());
    ComposePicture(page, false, 0, 0, argb.data());
    std::vector<uint8_t> rgba;
    ToRgba(argb.data(), rgba);
    PageScreenshot(rgba.data());
  }
  void SaveMovie(const std::string& bytes) override {
    PageMovie(bytes.data(), static_cast<double>(bytes.size()));
  }
  void MovieFailed(const std::string& reason) override { PageMovieFailed(reason.c_str()); }
  void CursorShown(bool visible) override {
    if (visible == cursor_drawn_) return;
    cursor_drawn_ = visible;
    PageCursor(visible ? 1 : 0);
  }

  bool open_ = false;
  mutable int clock_reads_ = 0;
  mutable int64_t steady_ns_ = 0;
  bool cursor_drawn_ = false;
  int64_t status_ns_ = 0;
  std::vector<uint8_t> rgba_;
};

void WebBackend::PumpEvents() {
  int ints[2];
  char code[32], key[32];
  for (;;) {
    const int type = PageNextEvent(ints, code, sizeof code, key, sizeof key);
    switch (type) {
      case kNone:
        return;
      case kKeyDown: {
        const HostKeyDown down = WebKeyDown(code, key, ints[0]);
        OnKeyDown(down);
        if (WebKeyTypes(key, ints[0])) OnText(key);
        break;
      }
      case kKeyUp:
        OnKeyUp();
        break;
      case kMove:
        OnPointerMoved(ints[0], ints[1]);
        break;
      case kButton:
        OnButton(static_cast<uint16_t>(ints[0]), ints[1] != 0);
        break;
      case kFocus:
        if (ints[0] == 0) OnFocus(false);  // the page is entered by its first click
        break;
      case kVisible:
        OnVisible(ints[0] != 0);
        break;
      case kExposed:
        OnExposed();
        break;
      case kControl:
        if (ints[0] == 0) {
          Control(static_cast<HostControl>(ints[1]));
        } else {
          Control(static_cast<ControlEvent>(ints[1]));
        }
        break;
      case kQuit:
        // The page starts another program: this one ends as a closed window ends it.
        OnQuit();
      default:
        break;
    }
  }
}

}  // namespace

std::unique_ptr<Backend> MakeWebBackend() {
  return std::make_unique<WebBackend>();
}

void TellPageProgramEnded(int code) {
  PageEnded(code);
}
void TellPageScriptError(int line, const char* message) {
  PageScriptError(line, message);
}
void TellPageScriptDone(const char* message) {
  PageScriptDone(message);
}
std::string PageScriptText() {
  char* text = PageScript();
  std::string copy = text;
  free(text);
  return copy;
}

// Called by the page while the program sleeps: whether a key would be taken by the program
// or the host (then the browser must not act on it too).
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_key_taken(const char* code, const char* key,
                                                       int flags) {
  const HostKeyDown down = WebKeyDown(code, key, flags);
  return TranslateKeyDown(down).kind != KeyAction::Kind::kNothing || WebKeyTypes(key, flags);
}

// The creatures and the chart as last copied at a frame boundary, read by the page in place.
extern "C" EMSCRIPTEN_KEEPALIVE const double* evofield_creatures() {
  return reinterpret_cast<const double*>(TheCompanionData().creatures.data());
}
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_creature_doubles() {
  return kCreatureViewDoubles;
}
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_chart_doubles() {
  return kGenerationPointDoubles;
}
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_creature_count() {
  return static_cast<int>(TheCompanionData().creatures.size());
}
extern "C" EMSCRIPTEN_KEEPALIVE const double* evofield_chart() {
  return reinterpret_cast<const double*>(TheCompanionData().chart.data());
}
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_chart_count() {
  return static_cast<int>(TheCompanionData().chart.size());
}

// Called by the page while the program sleeps: the codes the program has still to read, so
// that keys the page types for the person never overflow the fifteen-key buffer.
extern "C" EMSCRIPTEN_KEEPALIVE int evofield_codes_waiting() {
  return Keys().CodesWaiting();
}
