/*
 * Turns number text into doubles and 32-bit integers, and UTF-8, UTF-16 or UTF-32 bytes into valid
 * UTF-8. ParseFixedDouble rebuilds its input in one plain shape, hands that to DecimalToDouble,
 * and tries the special words when the input is no number. DecodeTextFile picks a decoder by the
 * byte-order mark; the UTF-16 and UTF-32 ones encode through AppendUtf8, which replaces code
 * points that have no encoding. The functions share no state, and their character tests compare
 * fixed ranges, so no locale can change a result.
 */
#include "omr/json/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "omr/json/Utf8.h"

namespace omr::json {
namespace {

// The range from tab to carriage return also takes in vertical tab and form feed, which JSON's own
// white space excludes.
bool IsAsciiSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The White_Space property: what the special words may be padded with.
bool IsUnicodeSpace(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Folds only A to Z; other bytes must match exactly, which is enough because the words compared
// against are pure ASCII.
bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::optional<double> SpecialWord(std::string_view s) {
  size_t begin = 0, end = 0;  // byte range of the text between the outer white space
  bool seen = false;
  for (size_t i = 0; i < s.size();) {
    const CodePoint c = DecodeUtf8(s, i);
    if (!IsUnicodeSpace(c.value)) {
      if (!seen) begin = i, seen = true;
      // end moves on with each non-space, so inner spaces stay in the word and keep it from
      // matching. With nothing but white space, begin and end stay 0 and w is empty.
      end = i + c.length;
    }
    i += c.length;
  }
  const std::string_view w = s.substr(begin, end - begin);
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  if (EqualsNoCase(w, "Infinity")) return inf;
  if (EqualsNoCase(w, "-Infinity")) return -inf;
  if (EqualsNoCase(w, "NaN")) return nan;
  if (!w.empty() && w[0] == '+') {
    if (EqualsNoCase(w.substr(1), "Infinity")) return inf;
    if (EqualsNoCase(w.substr(1), "NaN")) return nan;
  }
  if (!w.empty() && w[0] == '-' && EqualsNoCase(w.substr(1), "NaN")) return nan;
  return std::nullopt;
}

}  // namespace

double DecimalToDouble(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    if (text[0] == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  }
  double v = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && ptr == text.data() + text.size()) return v;
  // Malformed text, or text with characters left over, ends here as NaN; past this line the number
  // is well formed but too large or too small.
  if (ec != std::errc::result_out_of_range) return std::numeric_limits<double>::quiet_NaN();

  // Out of range leaves v unset: decide overflow or underflow from the decimal exponent of
  // the leading non-zero digit (it is far above or far below zero then).
  long long intDigits = 0, digits = 0, firstNonZero = -1, exponent = 0;
  bool inFraction = false;
  size_t i = negative ? 1 : 0;
  for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
    if (text[i] == '.') {
      inFraction = true;
      continue;
    }
    // digits counts leading zeros too, so firstNonZero is an index into all digits with the point
    // left out: for 0.001 it is 3, and intDigits is 1.
    if (text[i] != '0' && firstNonZero < 0) firstNonZero = digits;
    ++digits;
    if (!inFraction) ++intDigits;
  }
  if (i < text.size()) {
    ++i;
    bool expNegative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
    // The cap keeps a very long exponent from overflowing: ten times 10^12 plus a digit still fits
    // in long long.
    for (; i < text.size() && IsDigit(text[i]); ++i)
      exponent = std::min(exponent * 10 + (text[i] - '0'), 1'000'000'000'000LL);
    if (expNegative) exponent = -exponent;
  }
  const double sign = negative ? -1.0 : 1.0;
  if (firstNonZero < 0) return sign * 0.0;
  // The power of ten of the first non-zero digit: 1e400 gives 400 + 1 - 1 - 0 = 400, hence
  // infinity; 0.001e-400 gives -400 + 1 - 1 - 3 = -403, hence zero.
  const long long leading = exponent + intDigits - 1 - firstNonZero;
  return leading > 0 ? sign * std::numeric_limits<double>::infinity() : sign * 0.0;
}

std::optional<double> ParseFixedDouble(std::string_view utf8) {
  std::string_view s = utf8;
  while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
  size_t i = 0;
  while (i < s.size() && IsAsciiSpace(s[i])) ++i;
  std::string norm;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) norm += s[i++];
  const size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  const std::string_view intPart = s.substr(intStart, i - intStart);
  std::string_view fracPart;
  if (i < s.size() && s[i] == '.') {
    const size_t fracStart = ++i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    fracPart = s.substr(fracStart, i - fracStart);
  }
  // One side of the point may be empty but not both: "5." becomes 5 and ".5" becomes 0.5, while
  // "." goes on to the word test.
  bool numeric = !intPart.empty() || !fracPart.empty();
  if (numeric) {
    // Canonical text so that from_chars sees one shape only: digits, point, digits, e.
    norm += intPart.empty() ? std::string_view("0") : intPart;
    if (!fracPart.empty()) norm.append(".").append(fracPart);
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      size_t j = i + 1;
      std::string exp = "e";
      if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
      const size_t expStart = j;
      while (j < s.size() && IsDigit(s[j])) ++j;
      // An exponent mark without digits spoils the whole number, so "5e" gives none rather than 5.
      if (j == expStart) {
        numeric = false;
      } else {
        norm.append(exp).append(s.substr(expStart, j - expStart));
        i = j;
      }
    }
    while (numeric && i < s.size() && IsAsciiSpace(s[i])) ++i;
    // Requiring the end of the text refuses input such as "12 3", where a second number follows
    // the white space.
    if (numeric && i == s.size()) return DecimalToDouble(norm);
  }
  return SpecialWord(utf8);
}

std::optional<int32_t> ParseInt32(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t start = i;
  long long v = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    v = v * 10 + (text[i] - '0');
    // 2147483648 itself must pass, because with a minus sign it is the smallest int32_t; the check
    // after negation refuses it when positive. Stopping here also keeps v from overflowing on long
    // input.
    if (v > 2147483648LL) return std::nullopt;
  }
  if (i == start) return std::nullopt;
  while (i < text.size() && IsAsciiSpace(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(v);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // Surrogates and values above U+10FFFF have no UTF-8 form. Replacing them here keeps the output
  // valid for every cp, and the UTF-16 and UTF-32 decoders rely on it.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // Three bytes carry 4 + 6 + 6 bits: U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const CodePoint c = DecodeUtf8(bytes, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

std::string SanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    // Runs of ASCII, nearly all of any real text, are copied whole.
    size_t j = i;
    while (j < bytes.size() && static_cast<unsigned char>(bytes[j]) < 0x80) ++j;
    if (j > i) {
      out.append(bytes.substr(i, j - i));
      i = j;
      continue;
    }
    // A broken sequence costs one U+FFFD, not one per byte: E2 82 41 gives a single U+FFFD and
    // then "A", since the two bytes that began well are consumed together.
    const CodePoint c = DecodeUtf8(bytes, i);
    if (c.valid)
      out.append(bytes.substr(i, c.length));
    else
      AppendUtf8(out, 0xFFFD);
    i += c.length;
  }
  return out;
}

namespace {

std::string DecodeUtf16(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  auto unit = [&](size_t k) {
    const auto hi = static_cast<unsigned char>(b[bigEndian ? k : k + 1]);
    const auto lo = static_cast<unsigned char>(b[bigEndian ? k + 1 : k]);
    return static_cast<uint32_t>(hi << 8 | lo);
  };
  size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    const uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
      const uint32_t u2 = unit(i + 2);
      if (u2 >= 0xDC00 && u2 <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step below, added to the
        // loop's own, skips both units.
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (u2 - 0xDC00));
        i += 2;
        continue;
      }
    }
    AppendUtf8(out, u);  // a lone surrogate becomes U+FFFD there
  }
  if (i < b.size()) AppendUtf8(out, 0xFFFD);  // odd trailing byte
  return out;
}

std::string DecodeUtf32(std::string_view b, bool bigEndian) {
  std::string out;
  out.reserve(b.size());
  size_t i = 0;
  for (; i + 3 < b.size(); i += 4) {
    uint32_t cp = 0;
    for (int k = 0; k < 4; ++k)
      cp = cp << 8 | static_cast<unsigned char>(b[bigEndian ? i + k : i + 3 - k]);
    AppendUtf8(out, cp);  // beyond U+10FFFF or a surrogate becomes U+FFFD there
  }
  // One to three leftover bytes become a single U+FFFD.
  if (i < b.size()) AppendUtf8(out, 0xFFFD);
  return out;
}

}  // namespace

std::string DecodeTextFile(std::string_view bytes) {
  // substr stops at the end of the input, so a file shorter than the mark just fails to match.
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  using namespace std::string_view_literals;
  // The sv suffix keeps the full length of marks that contain zero bytes; a plain C string would
  // end at the first zero.
  if (starts("\xEF\xBB\xBF"sv)) return SanitizeUtf8(bytes.substr(3));
  // Must stand before the FF FE test: the UTF-32 little-endian mark begins with the UTF-16 one,
  // and such a file would otherwise be decoded as UTF-16.
  if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(bytes.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), true);
  if (starts("\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), false);
  if (starts("\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), true);
  return SanitizeUtf8(bytes);
}

}  // namespace omr::json
