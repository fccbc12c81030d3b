#pragma once

// UTF-8 in and out of code points, with one rule for broken input everywhere in the program.
//
// Decoding replaces each maximal subpart of an ill-formed subsequence with one U+FFFD, the
// practice the Unicode standard recommends (chapter 3, "U+FFFD Substitution of Maximal
// Subparts"): a byte that can start a sequence, followed by the bytes that can still
// continue it, is one subpart; a byte that can neither start nor continue one is a subpart
// of its own. So one broken character costs one U+FFFD and the character after it is kept,
// and a text cut inside its last character ends with one U+FFFD. Overlong forms (C0, C1,
// E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and values above U+10FFFF (F4 90..BF,
// F5..FF) are ill-formed from their first byte on, so each of their bytes is a subpart of
// its own: the surrogate "ED A0 80" becomes three U+FFFD.
//
// Encoding writes U+FFFD for what UTF-8 cannot carry: surrogates and values above U+10FFFF.

#include <cstddef>
#include <string>
#include <string_view>

namespace tallisk {

inline constexpr char32_t replacement_character = U'\uFFFD';

struct utf8_front {
  char32_t code_point;  // U+FFFD for an ill-formed subpart
  std::size_t length;   // bytes taken, 1 to 4
};

// The code point at the front of `utf8`, which must not be empty, and how many bytes it
// took; the other decoders of the program are built on this one.
utf8_front decode_utf8_front(std::string_view utf8);

std::u32string code_points_from_utf8(std::string_view utf8);

// `bytes` as well-formed UTF-8: returned as they are when they already are (no copy, the
// common case), else decoded and encoded again, each ill-formed subpart becoming U+FFFD.
// The result carries exactly the code points code_points_from_utf8 gives for `bytes`.
std::string well_formed_utf8(std::string bytes);

// Latin-1 (ISO 8859-1, each byte one code point) as UTF-8.
std::string utf8_from_latin1(std::string_view latin1);
// Whether `utf8` is well-formed throughout: no subpart above would be replaced.
bool is_valid_utf8(std::string_view utf8);

void append_utf8(std::string& out, char32_t code_point);

std::string utf8_from_code_points(std::u32string_view code_points);

}  // namespace tallisk
