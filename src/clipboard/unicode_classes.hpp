#pragma once

namespace tallisk {

// General category Lu, Ll, Lt, Lm or Lo.
bool is_unicode_letter(char32_t c);

// Numeric_Type Decimal, Digit or Numeric.
bool is_unicode_number(char32_t c);

}  // namespace tallisk
