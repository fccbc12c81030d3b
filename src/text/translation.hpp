#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace tallisk {

// Tallisk's own words in the user's language. Every text a user is shown is written in
// English in the code as one whole sentence or label, marked with tr() or tr_n() so that
// tools/update-translations finds it, with its variable pieces named ({path}) and filled in
// by fill(). A text with no translation shows in English. The log stays English: never mark
// its lines.

// Chooses the language from the user's, most wanted first (tags such as "ar_EG.UTF-8",
// "ar-SA", "en"): the first that has a built-in catalog, or English, which "en", "C" and
// "POSIX" name. Called once, at start, before any thread reads a text; English until then.
void use_language(const std::vector<std::string>& wanted);

// The language in use: "en" or a built-in catalog's ("ar").
std::string_view language_in_use();

// Whether the language in use is written right to left (menus open from the right).
bool right_to_left();

// `english` in the language in use.
std::string tr(std::string_view english);

// Marks a text for translation where it is written, for a tr() where it is shown (a text
// that the log also takes in English).
constexpr std::string_view tr_noop(std::string_view english) { return english; }

// The form of `singular`/`plural` for `n` in the language in use (Arabic has six).
std::string tr_n(std::string_view singular, std::string_view plural, std::uint64_t n);

// A named piece of a text, written {name} in it. A left-to-right piece (a path, an origin,
// a port, a number, a code) keeps its order inside a right-to-left sentence; `own_direction`
// is for a piece that is a text of the user's language itself.
struct text_piece {
  std::string_view name;
  std::string_view value;
  bool own_direction = false;
};

// `text` with each {name} replaced by its piece's value. In a right-to-left language each
// value is isolated, LRI ... PDI (FSI ... PDI for `own_direction`), so that neither it nor
// the sentence around it is reordered. A {name} no piece names is left as it is. A text
// `for_the_log` (English whatever the user's language) gets no isolates.
std::string fill(std::string_view text, std::initializer_list<text_piece> pieces,
                 bool for_the_log = false);

// A text made where its pieces are known and shown later, both to the log (in English) and
// to the user (in the user's language): a problem found in a settings file, for one.
struct shown_text {
  struct piece {
    std::string_view name;
    std::string value;
    bool own_direction = false;
  };
  std::string_view text;  // English, marked with tr_noop() where it is written
  std::vector<piece> pieces{};

  std::string for_the_log() const;
  std::string for_the_user() const;
};

}  // namespace tallisk
