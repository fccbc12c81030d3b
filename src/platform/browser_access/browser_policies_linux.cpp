#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "platform/browser_access/browser_policies.hpp"
#include "platform/browser_access/browser_policies_linux.hpp"
#include "platform/browser_access/lists/browser_policy_lists.hpp"
#include "platform/files/small_file.hpp"
#include "platform/posix/unique_fd.hpp"

namespace tallisk {
namespace {

namespace fs = std::filesystem;

// Chrome reads a policy folder, its parents and its files only when they belong to root
// and no one else may write them.
constexpr mode_t folder_mode = 0755;
constexpr mode_t file_mode = 0644;
// Policy files are small; a larger one is not read to look for a list.
constexpr std::size_t largest_policy_file = 1024 * 1024;

fs::path below(const fs::path& root, const fs::path& absolute) {
  return root / absolute.relative_path();
}

fs::path record_file(const fs::path& root) {
  return below(root, "/var/lib/tallisk/browser-access");
}

// What browser access wrote: the files, and the folders it made (parents first).
struct record {
  std::vector<fs::path> files;
  std::vector<fs::path> folders;
};

std::optional<record> read_record(const fs::path& root) {
  std::ifstream in(record_file(root));
  if (!in) return std::nullopt;
  record written;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("file ")) written.files.emplace_back(line.substr(5));
    if (line.starts_with("folder ")) written.folders.emplace_back(line.substr(7));
  }
  return written;
}

// Writes `text` to `file` whole, readable by all and writable by its owner only, whatever
// the umask: through a new file beside it, renamed into place.
void write_whole_file(const fs::path& file, const std::string& text) {
  const fs::path part = file.parent_path() / ("." + file.filename().string() + ".new");
  unique_fd out(
      open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, file_mode));
  auto failed = [&](const char* what) {
    const int error = errno;
    unlink(part.c_str());
    throw std::system_error(error, std::generic_category(), what + (" " + file.string()));
  };
  if (!out) failed("cannot write");
  if (fchmod(out.get(), file_mode) != 0) failed("cannot set the mode of");
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(out.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed("cannot write");
    done += static_cast<std::size_t>(n);
  }
  if (fsync(out.get()) != 0) failed("cannot write");
  if (close(out.release()) != 0) failed("cannot write");
  if (rename(part.c_str(), file.c_str()) != 0) failed("cannot put in place");
}

void write_record(const fs::path& root, const record& written) {
  const fs::path file = record_file(root);
  std::string text;
  for (const auto& folder : written.folders) text += "folder " + folder.string() + "\n";
  for (const auto& path : written.files) text += "file " + path.string() + "\n";
  write_whole_file(file, text);
}

// Makes `folder` and the parents it lacks, each with the folder mode, and adds those it
// made to `made`, parents first.
void make_folders(const fs::path& folder, std::vector<fs::path>& made) {
  std::vector<fs::path> missing;
  for (fs::path at = folder; !fs::exists(at); at = at.parent_path()) missing.push_back(at);
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (mkdir(it->c_str(), folder_mode) != 0 && errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "cannot make " + it->string());
    chmod(it->c_str(), folder_mode);
    made.push_back(*it);
  }
}

// The list that other files of `folder` give `policy`, as the browser takes it: from the
// last of them by name, which wins. Nothing when no other file sets it.
struct other_list {
  fs::path file;
  std::vector<std::string> origins;
};
std::optional<other_list> list_of_other_files(const fs::path& folder, std::string_view policy) {
  std::set<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename() != browser_access_file_name && entry.is_regular_file(error))
      files.insert(entry.path());
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    const small_file read = read_small_file(it->string(), largest_policy_file);
    if (read.status != small_file_status::read || read.bytes.size() > largest_policy_file) continue;
    if (auto list = list_in_policy_file(read.bytes, policy)) return other_list{*it, *list};
  }
  return std::nullopt;
}

// Removes what the record names; the folders it made that are not empty go to `kept`,
// parents first.
browser_access_result withdraw(const fs::path& root, std::vector<fs::path>& kept);

std::string joined(const std::vector<std::string>& origins) {
  std::string text;
  for (const auto& origin : origins) text += (text.empty() ? "" : ", ") + origin;
  return text;
}

}  // namespace

std::vector<policy_folder> managed_policy_folders() {
  return {{"Chromium", "/etc/chromium/policies/managed"},
          {"Google Chrome", "/etc/opt/chrome/policies/managed"},
          {"Microsoft Edge", "/etc/opt/edge/policies/managed"}};
}

browser_access_result allow_in_browsers_under(const fs::path& root,
                                              const std::vector<std::string>& origins) {
  // What an earlier run wrote, for other origins perhaps, goes first; the folders it made
  // that others' files keep now stay its own, to go once they are empty.
  record written;
  browser_access_result result = withdraw(root, written.folders);
  if (!result.complete) return result;
  result.lines.clear();
  try {
    // The record's own folder, when made, goes with it too.
    make_folders(record_file(root).parent_path(), written.folders);
    for (const auto& [browser, absolute] : managed_policy_folders()) {
      const fs::path folder = below(root, absolute);
      std::vector<std::string_view> policies;
      for (const auto policy : loopback_policies) {
        const auto other = list_of_other_files(folder, policy);
        if (!other) {
          policies.push_back(policy);
          continue;
        }
        // The browser takes one file's list of a policy, not a merge of them: writing our
        // own would hide the administrator's, or be hidden by it.
        std::vector<std::string> missing;
        for (const auto& origin : origins)
          if (std::find(other->origins.begin(), other->origins.end(), origin) ==
              other->origins.end())
            missing.push_back(origin);
        if (missing.empty()) {
          result.lines.push_back(browser + ": " + std::string(policy) + " in " +
                                 other->file.string() + " lists them already");
        } else {
          result.complete = false;
          result.lines.push_back(browser + ": " + other->file.string() + " sets " +
                                 std::string(policy) + ", and the browser reads one file's " +
                                 "list of it: add " + joined(missing) + " to that list");
        }
      }
      if (policies.empty()) continue;
      make_folders(folder, written.folders);
      const fs::path file = folder / browser_access_file_name;
      // Recorded before it is written: a file half made is still removed by "off".
      written.files.push_back(file);
      write_record(root, written);
      write_whole_file(file, managed_policy_file_text(policies, origins));
      std::string names;
      for (const auto policy : policies) names += (names.empty() ? "" : ", ") + std::string(policy);
      result.lines.push_back(browser + ": wrote " + file.string() + ": " + names + " = " +
                             joined(origins));
    }
  } catch (const std::exception& error) {
    result.complete = false;
    result.lines.push_back(std::string("browser access: ") + error.what());
  }
  try {
    write_record(root, written);
  } catch (const std::exception& error) {
    result.complete = false;
    result.lines.push_back(std::string("browser access: cannot keep the record of what was "
                                       "written: ") +
                           error.what());
  }
  return result;
}

browser_access_result withdraw_browser_access_under(const fs::path& root) {
  std::vector<fs::path> kept;
  return withdraw(root, kept);
}

namespace {

browser_access_result withdraw(const fs::path& root, std::vector<fs::path>& kept) {
  browser_access_result result;
  const std::optional<record> written = read_record(root);
  if (!written) {
    result.lines.push_back("browser access: nothing to remove");
    return result;
  }
  for (const auto& file : written->files) {
    if (unlink(file.c_str()) == 0)
      result.lines.push_back("removed " + file.string());
    else if (errno != ENOENT) {
      result.complete = false;
      result.lines.push_back("cannot remove " + file.string() + ": " + std::strerror(errno));
    }
  }
  // The record stays until everything it names is gone, so that "off" can be run again.
  if (!result.complete) return result;
  if (unlink(record_file(root).c_str()) != 0 && errno != ENOENT) {
    result.complete = false;
    result.lines.push_back("cannot remove " + record_file(root).string() + ": " +
                           std::strerror(errno));
    return result;
  }
  // Only the folders it made, and only when nothing else has come to live in them.
  for (auto it = written->folders.rbegin(); it != written->folders.rend(); ++it) {
    if (rmdir(it->c_str()) == 0 || errno == ENOENT) continue;
    if (errno != ENOTEMPTY && errno != EEXIST)
      result.lines.push_back("kept " + it->string() + ": " + std::strerror(errno));
    kept.insert(kept.begin(), *it);
  }
  return result;
}

}  // namespace

browser_access_result allow_in_browsers(const std::vector<std::string>& origins) {
  return allow_in_browsers_under("/", origins);
}

browser_access_result withdraw_browser_access() { return withdraw_browser_access_under("/"); }

}  // namespace tallisk
