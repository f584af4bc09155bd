#pragma once
// Numbers as the panel and the setup screen write and read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Fixed-point text of `value` with `decimals` digits after the point (0 to 17), rounded
// to the nearest last digit with halves away from zero; "-" in front when value < 0, at
// least one digit before the point, no point at all when `decimals` is 0, no leading
// spaces. Infinities read "inf" / "-inf", NaN reads "nan".
std::string FixedText(double value, int decimals);

// Reads an edit text (without its cursor) as a Real. The text must be, as a whole, an
// optional "-", digits, and optionally a "." followed by digits; the digits on either side
// of the point may be missing ("." and "-." read 0, ".5" is 0.5, "5." is 5). Anything
// else is no number: empty, a lone "-", a "-" after the start, a second ".", other
// characters.
std::optional<double> EditTextToReal(std::string_view text);
