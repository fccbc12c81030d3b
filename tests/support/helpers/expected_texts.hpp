#pragma once

#include <string>
#include <string_view>

namespace tallisk::test {

// The "check_and_insert" text a page receives for a part code, spelled out here rather than
// taken from build_check_and_insert, so that a fault in the builder still fails the tests
// that compare with it. `escaped_part` is the part as it appears between the quotes on the
// wire: pure ASCII, anything else as lower-case \u escapes (e.g. R"(\u00c4B-123)").
std::string expected_check_and_insert(std::string_view escaped_part);

}  // namespace tallisk::test
