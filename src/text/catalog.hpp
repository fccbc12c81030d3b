#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tallisk {

// One translated message: its English (`plural` too when it has plural forms) and its forms,
// `form_count` of them from `first_form` of its catalog's `forms`.
struct catalog_entry {
  std::string_view english;
  std::string_view plural;
  std::size_t first_form;
  std::size_t form_count;
};

// The translations of one language, made from po/<language>.po when Tallisk is built.
struct catalog {
  std::string_view language;                      // the .po's name: "ar", "pt_BR"
  std::uint64_t (*plural_form)(std::uint64_t n);  // the .po's Plural-Forms
  std::span<const catalog_entry> entries;         // sorted by `english`, byte by byte
  std::span<const std::string_view> forms;
};

// Every catalog built in (tools/make_catalogs.py writes its definition).
std::span<const catalog> built_in_catalogs();

}  // namespace tallisk
