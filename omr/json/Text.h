#pragma once
// Locale-independent number text and UTF-8/16/32 text handling.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace omr::json {

// The fixed number form of numbers written as strings: ASCII white space around an optional
// sign, digits with at most one '.', optional exponent, trailing U+0000s ignored; else the
// words Infinity / -Infinity / NaN / +Infinity / +NaN / -NaN in any letter case, trimmed of
// Unicode white space. None when not accepted. Beyond the range gives +-infinity.
std::optional<double> ParseFixedDouble(std::string_view utf8);

// A decimal 32-bit integer with optional surrounding white space and a leading sign; none
// when not in that form or out of range.
std::optional<int32_t> ParseInt32(std::string_view text);

// Nearest double of a decimal number text already known to be well formed (JSON number
// grammar or the fixed form's digits); beyond the range +-infinity, below it +-0.
double DecimalToDouble(std::string_view text);

// Bytes to valid UTF-8: every invalid sequence becomes U+FFFD.
std::string SanitizeUtf8(std::string_view bytes);
// True when SanitizeUtf8 would return the bytes unchanged.
bool IsValidUtf8(std::string_view bytes);

// A text file's bytes to UTF-8, honouring a byte-order mark (UTF-8, UTF-32 LE/BE, UTF-16
// LE/BE; none means UTF-8); the mark itself is dropped, invalid sequences become U+FFFD.
std::string DecodeTextFile(std::string_view bytes);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, uint32_t cp);

}  // namespace omr::json
