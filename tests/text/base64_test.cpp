#include "text/base64.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace tallisk {
namespace {

TEST(decode_base64, decodes_the_rfc4648_vectors) {
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYg==", "foob"},
      {"Zm9vYmE=", "fooba"},
      {"Zm9vYmFy", "foobar"},
      {"+/+/", "\xfb\xff\xbf"},
  };
  for (const auto& [text, bytes] : vectors) EXPECT_EQ(decode_base64(text), bytes) << text;
}

TEST(decode_base64, refuses_what_is_not_base64) {
  for (const char* text :
       {"Zg=", "Zm9", "Zm9v\n", "Zm-v", "Zm_v", "Z===", "Zh==", "Zm9=Zm9v", "=Zm9"})
    EXPECT_THROW(decode_base64(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace tallisk
