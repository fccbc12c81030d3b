#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <memory>

#include "platform/places/settings_places.hpp"
#include "platform/places/win/settings_places_win.hpp"
#include "platform/win/text_win.hpp"

namespace tallisk {

namespace {

// A known folder of the signed-in user or the machine, or an empty path when Windows cannot
// name it (a profile without one): that place is then skipped, not guessed.
file_path known_folder(REFKNOWNFOLDERID id) {
  PWSTR raw = nullptr;
  const HRESULT result = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &raw);
  // The shell allocates the text even on some failures; it is freed in every case.
  const std::unique_ptr<wchar_t, decltype(&CoTaskMemFree)> text(raw, &CoTaskMemFree);
  if (FAILED(result) || !text) return {};
  return win::utf8_from_wide(text.get());
}

}  // namespace

std::vector<file_path> windows_settings_files(const file_path& roaming_app_data,
                                              const file_path& program_data,
                                              const file_path& program_dir) {
  std::vector<file_path> files;
  for (const auto* folder : {&roaming_app_data, &program_data})
    if (!folder->empty()) files.push_back(*folder / "Tallisk" / settings_file_name);
  if (!program_dir.empty()) files.push_back(program_dir / settings_file_name);
  return files;
}

std::vector<file_path> settings_file_places(const file_path& program_dir) {
  // The installer puts the program where the user may not edit freely and replaces it on
  // an update, so settings live in the user's and the machine's data folders; beside the
  // program last, for the portable zip.
  return windows_settings_files(known_folder(FOLDERID_RoamingAppData),
                                known_folder(FOLDERID_ProgramData), program_dir);
}

std::vector<file_path> machine_settings_file_places(const file_path& program_dir) {
  return windows_settings_files({}, known_folder(FOLDERID_ProgramData), program_dir);
}

}  // namespace tallisk
