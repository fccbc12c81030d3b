#include "clipboard/unicode_classes.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tallisk {
namespace {

// Code points whose value in a file of the Unicode Character Database is one of `wanted`.
std::vector<bool> read_ucd_property(const std::string& file, const std::set<std::string>& wanted) {
  std::ifstream in(std::string(UCD_EXTRACTED_DIR) + "/" + file);
  EXPECT_TRUE(in) << "missing " << file << " (Debian package unicode-data)";
  std::vector<bool> has(0x110000, false);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    auto semicolon = line.find(';');
    if (semicolon == std::string::npos) continue;
    std::string value;
    std::istringstream(line.substr(semicolon + 1)) >> value;
    if (!wanted.count(value)) continue;
    std::string span = line.substr(0, semicolon);
    auto dots = span.find("..");
    unsigned long first = std::stoul(span.substr(0, dots), nullptr, 16);
    unsigned long last =
        dots == std::string::npos ? first : std::stoul(span.substr(dots + 2), nullptr, 16);
    for (auto c = first; c <= last; ++c) has[c] = true;
  }
  return has;
}

TEST(unicode_classes, agree_with_the_unicode_character_database_for_every_code_point) {
  auto letters = read_ucd_property("DerivedGeneralCategory.txt", {"Lu", "Ll", "Lt", "Lm", "Lo"});
  auto numbers = read_ucd_property("DerivedNumericType.txt", {"Decimal", "Digit", "Numeric"});
  int letter_count = 0;
  int mismatches = 0;
  for (char32_t c = 0; c < 0x110000; ++c) {
    letter_count += letters[c];
    if (is_unicode_letter(c) != letters[c] || is_unicode_number(c) != numbers[c]) {
      if (++mismatches <= 10) ADD_FAILURE() << "U+" << std::hex << unsigned(c);
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GT(letter_count, 100000) << "the database was not read";
}

}  // namespace
}  // namespace tallisk
