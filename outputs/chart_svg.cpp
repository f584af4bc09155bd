/*
 * Turns a laid-out drawing into one SVG string, built by appending from top to bottom. DrawingSvg
 * writes the header, a white background and the clip rectangles, then one element per shape in
 * list order, so later shapes cover earlier ones. The small helpers each append one kind of value
 * to the same string: a number, a colour, escaped text or a path. Positions are used as the layout
 * set them; nothing is measured here.
 */
#include <cstdio>

#include "outputs/chart_drawing.h"

namespace {

// Rounds to two decimals before trimming zeros, so 12.504 gives "12.5" and 100 gives "100". The
// zeros are stripped only behind a decimal point, which keeps those of a whole number.
void Number(std::string& out, double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  // "12.50" is "12.5" and "3.00" is "3": the file stays small and reads as written.
  std::string s = text;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A tiny negative such as -0.001 prints as "-0.00" and is trimmed to "-0".
  if (s == "-0") s = "0";
  out += s;
}

// Components must lie in 0 to 1, or they no longer fit two hex digits: 0.5 becomes 128, written
// 80. Alpha is left out; the callers write it as an opacity attribute.
void Colour(std::string& out, const Paint& p) {
  char text[16];
  const auto byte = [](double c) { return static_cast<int>(c * 255 + 0.5); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(p.r), byte(p.g), byte(p.b));
  out += text;
}

void Escaped(std::string& out, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
}

// Appends the whole d attribute: (1, 2) and (3, 4.5) closed give "M1 2 L3 4.5 Z". The shape needs
// as many ys as xs.
void Points(std::string& out, const Shape& s, bool close) {
  out += " d=\"";
  for (size_t i = 0; i < s.xs.size(); ++i) {
    out += i == 0 ? "M" : " L";
    Number(out, s.xs[i]);
    out += ' ';
    Number(out, s.ys[i]);
  }
  if (close) out += " Z";
  out += '"';
}

}  // namespace

std::string DrawingSvg(const Drawing& d) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  Number(out, d.width);
  out += "\" height=\"";
  Number(out, d.height);
  out += "\" viewBox=\"0 0 ";
  Number(out, d.width);
  out += ' ';
  Number(out, d.height);
  out += "\" font-family=\"DejaVu Sans, Verdana, sans-serif\">\n";
  out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
  if (!d.clips.empty()) {
    out += "<defs>\n";
    // The number in each id is the rectangle's index, which is what a shape's clip field holds.
    for (size_t i = 0; i < d.clips.size(); ++i) {
      out += "<clipPath id=\"panel" + std::to_string(i) + "\"><rect x=\"";
      Number(out, d.clips[i].x);
      out += "\" y=\"";
      Number(out, d.clips[i].y);
      out += "\" width=\"";
      Number(out, d.clips[i].w);
      out += "\" height=\"";
      Number(out, d.clips[i].h);
      out += "\"/></clipPath>\n";
    }
    out += "</defs>\n";
  }
  for (const Shape& s : d.shapes) {
    std::string clip;
    if (s.clip >= 0) clip = " clip-path=\"url(#panel" + std::to_string(s.clip) + ")\"";
    switch (s.kind) {
      case Shape::Kind::kLine:
        out += "<path fill=\"none\" stroke=\"";
        Colour(out, s.paint);
        out += "\" stroke-width=\"";
        Number(out, s.width);
        out += '"';
        if (s.paint.alpha < 1) {
          out += " stroke-opacity=\"";
          Number(out, s.paint.alpha);
          out += '"';
        }
        if (!s.dashes.empty()) {
          out += " stroke-dasharray=\"";
          for (size_t i = 0; i < s.dashes.size(); ++i) {
            if (i > 0) out += ',';
            Number(out, s.dashes[i]);
          }
          out += '"';
        }
        out += " stroke-linejoin=\"round\"" + clip;
        Points(out, s, false);
        out += "/>\n";
        break;
      case Shape::Kind::kArea:
        out += "<path stroke=\"none\" fill=\"";
        Colour(out, s.paint);
        out += "\" fill-opacity=\"";
        Number(out, s.paint.alpha);
        out += '"' + clip;
        Points(out, s, true);
        out += "/>\n";
        break;
      case Shape::Kind::kDot:
        out += "<circle cx=\"";
        Number(out, s.xs[0]);
        out += "\" cy=\"";
        Number(out, s.ys[0]);
        out += "\" r=\"";
        Number(out, s.width);
        out += "\" fill=\"";
        Colour(out, s.paint);
        out += '"' + clip + "/>\n";
        break;
      case Shape::Kind::kText:
        out += "<text x=\"";
        Number(out, s.xs[0]);
        out += "\" y=\"";
        Number(out, s.ys[0]);
        out += "\" font-size=\"";
        Number(out, s.size);
        out += '"';
        if (s.bold) out += " font-weight=\"bold\"";
        // The layout's anchors 0, 0.5 and 1 fall clear of both thresholds; 0 needs no attribute,
        // since SVG text starts at x by default.
        if (s.anchor > 0.75)
          out += " text-anchor=\"end\"";
        else if (s.anchor > 0.25)
          out += " text-anchor=\"middle\"";
        // The turn is about the text's own anchor point; without the two coordinates SVG would
        // turn it about the picture's origin.
        if (s.angle != 0) {
          out += " transform=\"rotate(";
          Number(out, s.angle);
          out += ' ';
          Number(out, s.xs[0]);
          out += ' ';
          Number(out, s.ys[0]);
          out += ")\"";
        }
        out += " fill=\"";
        Colour(out, s.paint);
        out += "\">";
        Escaped(out, s.text);
        out += "</text>\n";
        break;
    }
  }
  out += "</svg>\n";
  return out;
}
