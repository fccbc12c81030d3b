#include "support/helpers/expected_texts.hpp"

namespace tallisk::test {

std::string expected_check_and_insert(std::string_view escaped_part) {
  std::string text = R"({"action": "check_and_insert", "part": ")";
  text += escaped_part;
  text += R"("})";
  return text;
}

}  // namespace tallisk::test
