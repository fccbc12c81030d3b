#include "text/translation.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <span>

#include "text/catalog.hpp"

namespace tallisk {
namespace {

// Set once at start; read by every thread that shows a text.
std::atomic<const catalog*> catalog_in_use = nullptr;

// The languages written right to left (their ISO 639 codes), should a catalog come for one.
constexpr std::array right_to_left_languages = {
    std::string_view("ar"), std::string_view("ckb"), std::string_view("dv"), std::string_view("fa"),
    std::string_view("he"), std::string_view("ps"),  std::string_view("sd"), std::string_view("ug"),
    std::string_view("ur"), std::string_view("yi")};

constexpr std::string_view left_to_right_isolate = "\u2066";
constexpr std::string_view first_strong_isolate = "\u2068";
constexpr std::string_view pop_directional_isolate = "\u2069";

std::string lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

// "ar_EG.UTF-8@latin" -> "ar_EG" (the language and its region, as a .po is named), and
// "ar-SA" -> "ar_SA".
std::string language_and_region(std::string_view tag) {
  std::string result(tag.substr(0, tag.find_first_of(".@")));
  std::replace(result.begin(), result.end(), '-', '_');
  return result;
}

const catalog* catalog_named(std::string_view language) {
  for (const catalog& catalog : built_in_catalogs())
    if (lower(catalog.language) == lower(language)) return &catalog;
  return nullptr;
}

const catalog_entry* entry_for(const catalog& catalog, std::string_view english) {
  auto found = std::lower_bound(
      catalog.entries.begin(), catalog.entries.end(), english,
      [](const catalog_entry& entry, std::string_view key) { return entry.english < key; });
  if (found == catalog.entries.end() || found->english != english) return nullptr;
  return &*found;
}

}  // namespace

void use_language(const std::vector<std::string>& wanted) {
  for (const auto& tag : wanted) {
    const std::string full = language_and_region(tag);
    const std::string language = full.substr(0, full.find('_'));
    const std::string code = lower(language);
    if (code.empty()) continue;
    if (code == "en" || code == "c" || code == "posix") break;
    const catalog* found = catalog_named(full);
    if (!found) found = catalog_named(language);
    if (found) {
      catalog_in_use = found;
      return;
    }
  }
  catalog_in_use = nullptr;
}

std::string_view language_in_use() {
  const catalog* in_use = catalog_in_use;
  return in_use ? in_use->language : "en";
}

bool right_to_left() {
  const std::string language = lower(language_in_use());
  const std::string code = language.substr(0, language.find('_'));
  return std::find(right_to_left_languages.begin(), right_to_left_languages.end(), code) !=
         right_to_left_languages.end();
}

std::string tr(std::string_view english) {
  const catalog* in_use = catalog_in_use;
  if (!in_use) return std::string(english);
  const catalog_entry* entry = entry_for(*in_use, english);
  if (!entry || !entry->plural.empty() || entry->form_count == 0) return std::string(english);
  const std::string_view translated = in_use->forms[entry->first_form];
  return std::string(translated.empty() ? english : translated);
}

std::string tr_n(std::string_view singular, std::string_view plural, std::uint64_t n) {
  const std::string_view english = n == 1 ? singular : plural;
  const catalog* in_use = catalog_in_use;
  if (!in_use) return std::string(english);
  const catalog_entry* entry = entry_for(*in_use, singular);
  if (!entry || entry->plural != plural) return std::string(english);
  const std::uint64_t form = in_use->plural_form(n);
  if (form >= entry->form_count) return std::string(english);
  const std::string_view translated = in_use->forms[entry->first_form + form];
  return std::string(translated.empty() ? english : translated);
}

namespace {

std::string fill_pieces(std::string_view text, std::span<const text_piece> pieces,
                        bool for_the_log) {
  const bool isolate = !for_the_log && right_to_left();
  std::string result;
  result.reserve(text.size());
  while (!text.empty()) {
    const auto open = text.find('{');
    const auto close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) break;
    result += text.substr(0, open);
    const std::string_view name = text.substr(open + 1, close - open - 1);
    const auto piece = std::find_if(pieces.begin(), pieces.end(),
                                    [name](const text_piece& p) { return p.name == name; });
    if (piece == pieces.end()) {
      result += text.substr(open, close - open + 1);
    } else if (isolate) {
      result += piece->own_direction ? first_strong_isolate : left_to_right_isolate;
      result += piece->value;
      result += pop_directional_isolate;
    } else {
      result += piece->value;
    }
    text.remove_prefix(close + 1);
  }
  result += text;
  return result;
}

std::string fill_shown(std::string_view text, const std::vector<shown_text::piece>& pieces,
                       bool for_the_log) {
  std::vector<text_piece> views;
  views.reserve(pieces.size());
  for (const auto& piece : pieces) views.push_back({piece.name, piece.value, piece.own_direction});
  return fill_pieces(text, views, for_the_log);
}

}  // namespace

std::string fill(std::string_view text, std::initializer_list<text_piece> pieces,
                 bool for_the_log) {
  return fill_pieces(text, std::span(pieces.begin(), pieces.size()), for_the_log);
}

std::string shown_text::for_the_log() const { return fill_shown(text, pieces, true); }

std::string shown_text::for_the_user() const { return fill_shown(tr(text), pieces, false); }

}  // namespace tallisk
