#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tallisk {

// A file's path as UTF-8 text, spelled as this desktop spells paths. The desktop's own file
// operations convert it where they call the system (Windows' wide functions take UTF-16).
// It is not std::filesystem::path: on Windows that type's conversions bring libstdc++'s
// whole locale machinery into the program, a third of its size.
class file_path {
 public:
  file_path() = default;
  // Implicit, as a path is written: "/etc/xdg/tallisk/tallisk.conf".
  file_path(std::string utf8) : text_(std::move(utf8)) {}
  file_path(const char* utf8) : text_(utf8) {}

  const std::string& string() const { return text_; }
  bool empty() const { return text_.empty(); }

  // The last part: "tallisk.conf" of ".../tallisk/tallisk.conf".
  std::string_view filename() const;

  // The path with `ending` added to its last part: "tallisk.log" becomes "tallisk.log.1".
  file_path with_ending(std::string_view ending) const { return text_ + std::string(ending); }

  friend bool operator==(const file_path&, const file_path&) = default;

 private:
  std::string text_;
};

// `name` inside the folder `folder`, joined with this desktop's separator.
file_path operator/(const file_path& folder, std::string_view name);

}  // namespace tallisk
