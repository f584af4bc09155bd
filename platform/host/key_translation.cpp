/*
 * Turns what a person types into the byte codes the program reads as keys, or into controls for
 * the host. Key presses go through TranslateKeyDown, which picks a plain code, an extended code or
 * a control from the key and its modifiers. It gives an empty action for letters without Ctrl and
 * for keypad keys under Num Lock. Characters that arrive as UTF-8 text go through TranslateText,
 * which decodes them one by one and maps them to ASCII or code page 437. Neither keeps state
 * between calls.
 */
#include "platform/host/key_translation.h"

#include <utility>

#include "platform/keyboard.h"

namespace {
KeyAction Char(uint8_t code) {
  return {KeyAction::Kind::kChar, code, HostControl::kNone};
}
KeyAction Extended(uint8_t code) {
  return {KeyAction::Kind::kExtended, code, HostControl::kNone};
}
KeyAction Control(HostControl control) {
  return {KeyAction::Kind::kControl, 0, control};
}

// Keypad keys with Num Lock off move the cursor, as on the PC; with it on they type.
KeyAction KeypadKey(char key) {
  switch (key) {
    case '8':
      return Extended(keycode::kUp);
    case '2':
      return Extended(keycode::kDown);
    case '4':
      return Extended(keycode::kLeft);
    case '6':
      return Extended(keycode::kRight);
    case '7':
      return Extended(keycode::kHome);
    case '1':
      return Extended(keycode::kEnd);
    case '9':
      return Extended(keycode::kPgUp);
    case '3':
      return Extended(keycode::kPgDn);
    case '0':
      return Extended(keycode::kInsert);
    case '.':
      return Extended(keycode::kDelete);
    // The keypad's 5 and its operator keys have no cursor meaning here and give the empty action.
    default:
      return {};
  }
}
}  // namespace

// Keys meant for the program pass their repeats on, but a control answers only the first press: a
// held toggle would otherwise flip back and forth.
KeyAction TranslateKeyDown(const HostKeyDown& down) {
  constexpr uint8_t kShiftTab = 15;  // the PC's back-tab
  switch (down.key) {
    case HostKey::kReturn:
    case HostKey::kKeypadEnter:
      // A repeated Alt+Enter must give nothing here; falling through would send the program an
      // Enter.
      if (down.alt) return down.repeat ? KeyAction{} : Control(HostControl::kToggleFullscreen);
      return Char(keycode::kEnter);
    case HostKey::kEscape:
      return Char(keycode::kEsc);
    case HostKey::kBackspace:
      return Char(keycode::kBackspace);
    case HostKey::kTab:
      return down.shift ? Extended(kShiftTab) : Char(keycode::kTab);
    case HostKey::kLeft:
      return Extended(keycode::kLeft);
    case HostKey::kRight:
      return Extended(keycode::kRight);
    case HostKey::kUp:
      return Extended(keycode::kUp);
    case HostKey::kDown:
      return Extended(keycode::kDown);
    case HostKey::kHome:
      return Extended(keycode::kHome);
    case HostKey::kEnd:
      return Extended(keycode::kEnd);
    case HostKey::kPageUp:
      return Extended(keycode::kPgUp);
    case HostKey::kPageDown:
      return Extended(keycode::kPgDn);
    case HostKey::kInsert:
      return Extended(keycode::kInsert);
    case HostKey::kDelete:
      return Extended(keycode::kDelete);
    case HostKey::kFunction:
      // Relies on the codes for F1 to F10 being consecutive: F10 gives kF1 + 9.
      if (down.number >= 1 && down.number <= 10)
        return Extended(static_cast<uint8_t>(keycode::kF1 + down.number - 1));
      // F11 and F12 were invisible to the classic keyboard read: they are the host's.
      if (down.repeat) return {};
      // Desktops often keep Print Screen for themselves: Ctrl+F11 takes a screenshot too.
      if (down.number == 11)
        return Control(down.ctrl ? HostControl::kScreenshot : HostControl::kStep);
      // Ctrl is tested before Shift, so Ctrl+Shift+F12 toggles the movie and leaves the speed
      // alone.
      if (down.number == 12 && down.ctrl) return Control(HostControl::kToggleMovie);
      if (down.number == 12)
        return Control(down.shift ? HostControl::kToggleFour : HostControl::kToggleFast);
      return {};
    case HostKey::kPause:
      return down.repeat ? KeyAction{} : Control(HostControl::kPause);
    case HostKey::kPrintScreen:
      return down.repeat ? KeyAction{} : Control(HostControl::kScreenshot);
    case HostKey::kKeypad:
      return down.num_lock ? KeyAction{} : KeypadKey(down.letter);
    // Ctrl+A gives 1, Ctrl+C gives 3 and Ctrl+Z gives 26. The letter must be lower case; anything
    // else gives the empty action.
    case HostKey::kLetter:
      // Ctrl with Alt is AltGr on some systems, which types a character instead.
      if (down.ctrl && !down.alt && down.letter >= 'a' && down.letter <= 'z')
        return Char(static_cast<uint8_t>(down.letter - 'a' + 1));
      return {};
    case HostKey::kModifier:
    case HostKey::kOther:
      return {};
  }
  // Every case above returns, so only a value outside the listed keys gets here.
  return {};
}

namespace {
// Code page 437's letters and signs that keyboards type, by Unicode code point.
constexpr std::pair<char32_t, uint8_t> kCodePage437[] = {
    {U'Ç', 128}, {U'ü', 129}, {U'é', 130}, {U'â', 131}, {U'ä', 132}, {U'à', 133}, {U'å', 134},
    {U'ç', 135}, {U'ê', 136}, {U'ë', 137}, {U'è', 138}, {U'ï', 139}, {U'î', 140}, {U'ì', 141},
    {U'Ä', 142}, {U'Å', 143}, {U'É', 144}, {U'æ', 145}, {U'Æ', 146}, {U'ô', 147}, {U'ö', 148},
    {U'ò', 149}, {U'û', 150}, {U'ù', 151}, {U'ÿ', 152}, {U'Ö', 153}, {U'Ü', 154}, {U'¢', 155},
    {U'£', 156}, {U'¥', 157}, {U'ƒ', 159}, {U'á', 160}, {U'í', 161}, {U'ó', 162}, {U'ú', 163},
    {U'ñ', 164}, {U'Ñ', 165}, {U'ª', 166}, {U'º', 167}, {U'¿', 168}, {U'¬', 170}, {U'½', 171},
    {U'¼', 172}, {U'¡', 173}, {U'«', 174}, {U'»', 175}, {U'ß', 225}, {U'µ', 230}, {U'±', 241},
    {U'÷', 246}, {U'°', 248}, {U'·', 250}, {U'²', 253},
};

// Decodes one code point at `i`, advancing it; malformed bytes give U+FFFD.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // The caller must ensure that `i` is inside the string. At least this one byte is consumed, so a
  // loop over the text always ends.
  const auto lead = static_cast<unsigned char>(s[i++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  // The lead byte's high bits tell how many bytes follow. For é, bytes C3 A9, one follows: 3 << 6
  // | 0x29 is 233, or U+00E9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return U'\uFFFD';
  }
  for (int k = 0; k < extra; ++k) {
    // A byte that does not continue the sequence is left unread, so it starts the next code point:
    // C3 41 gives U+FFFD and then 'A'.
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return U'\uFFFD';
    cp = cp << 6 | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}
}  // namespace

// Gives at most one code for each code point, in the order typed.
std::vector<uint8_t> TranslateText(std::string_view utf8) {
  std::vector<uint8_t> codes;
  size_t i = 0;
  while (i < utf8.size()) {
    const char32_t cp = NextCodePoint(utf8, i);
    if (cp >= 32 && cp <= 126) {
      codes.push_back(static_cast<uint8_t>(cp));
      continue;
    }
    // A character missing from the table adds nothing, which also drops control characters and the
    // U+FFFD of malformed input. For é the table gives 130.
    for (const auto& [point, code] : kCodePage437) {
      if (point == cp) {
        codes.push_back(code);
        break;
      }
    }
  }
  return codes;
}
