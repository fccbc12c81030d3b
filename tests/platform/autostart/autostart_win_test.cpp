// Starting at sign-in on Windows: the value "Tallisk" under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, turned on and off for real in the
// registry (Wine's, under the tests), and what the check reads back from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/autostart/autostart.hpp"

namespace tallisk {
namespace {

constexpr const wchar_t* run_key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

struct registry_value {
  DWORD type = REG_NONE;
  std::vector<BYTE> data;
};

std::optional<registry_value> read_value(const wchar_t* name) {
  DWORD type = 0;
  DWORD size = 0;
  LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, run_key, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                                nullptr, &size);
  if (status == ERROR_FILE_NOT_FOUND) return std::nullopt;
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot read a value under Run");
  registry_value value{type, std::vector<BYTE>(size)};
  status = RegGetValueW(HKEY_CURRENT_USER, run_key, name, RRF_RT_ANY | RRF_NOEXPAND, &type,
                        value.data.data(), &size);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot read a value under Run");
  value.data.resize(size);
  return value;
}

void write_value(const wchar_t* name, const registry_value& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, run_key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    throw std::runtime_error("cannot open Run");
  const LSTATUS status = RegSetValueExW(key, name, 0, value.type, value.data.data(),
                                        static_cast<DWORD>(value.data.size()));
  RegCloseKey(key);
  if (status != ERROR_SUCCESS) throw std::runtime_error("cannot write a value under Run");
}

void delete_value(const wchar_t* name) {
  const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, run_key, name);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
    throw std::runtime_error("cannot delete a value under Run");
}

registry_value text_value(const std::wstring& text, DWORD type = REG_SZ) {
  const auto* bytes = reinterpret_cast<const BYTE*>(text.c_str());
  return {type, std::vector<BYTE>(bytes, bytes + (text.size() + 1) * sizeof(wchar_t))};
}

// The text of a string value, without the NUL that ends it.
std::wstring text_of(const registry_value& value) {
  std::wstring text(reinterpret_cast<const wchar_t*>(value.data.data()),
                    value.data.size() / sizeof(wchar_t));
  while (!text.empty() && text.back() == L'\0') text.pop_back();
  return text;
}

std::wstring this_program() {
  std::wstring path(32768, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Each test starts with no value "Tallisk" and leaves the key as it found it. That matters
// more than tidiness: Wine's wineboot starts every program named under Run whenever the
// prefix starts, so a value left behind would start this test program with every later
// test of the shared prefix.
class start_at_sign_in_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = read_value(L"Tallisk");
    delete_value(L"Tallisk");
  }
  void TearDown() override {
    if (saved_)
      write_value(L"Tallisk", *saved_);
    else
      delete_value(L"Tallisk");
    delete_value(neighbour_);
  }

  // Another program's value under the same key: turning Tallisk off must leave it alone.
  const wchar_t* neighbour_ = L"Tallisk test neighbour";
  std::optional<registry_value> saved_;
};

TEST_F(start_at_sign_in_test,
       turning_on_writes_this_programs_quoted_path_and_off_removes_only_that_value) {
  const registry_value neighbour = text_value(L"\"C:\\Other\\other.exe\" --quiet");
  write_value(neighbour_, neighbour);

  EXPECT_FALSE(starts_at_sign_in());
  set_start_at_sign_in(false);  // already off: nothing to do, no error
  EXPECT_FALSE(read_value(L"Tallisk"));

  set_start_at_sign_in(true);
  const auto written = read_value(L"Tallisk");
  ASSERT_TRUE(written) << "no value Tallisk under HKCU\\...\\Run";
  EXPECT_EQ(written->type, static_cast<DWORD>(REG_SZ));
  const std::wstring program = this_program();
  ASSERT_THAT(program, ::testing::EndsWith(L"autostart_win_test.exe"));
  ASSERT_TRUE(program.size() > 3 && program[1] == L':' && program[2] == L'\\')
      << "not a full path: the value would depend on the folder Windows starts in";
  EXPECT_EQ(text_of(*written), L"\"" + program + L"\"");
  EXPECT_TRUE(starts_at_sign_in());

  set_start_at_sign_in(true);  // on again: still the one value, the same text
  EXPECT_EQ(text_of(*read_value(L"Tallisk")), L"\"" + program + L"\"");
  EXPECT_TRUE(starts_at_sign_in());

  set_start_at_sign_in(false);
  EXPECT_FALSE(read_value(L"Tallisk"));
  EXPECT_FALSE(starts_at_sign_in());
  const auto still_there = read_value(neighbour_);
  ASSERT_TRUE(still_there) << "turning Tallisk off removed another program's value";
  EXPECT_EQ(text_of(*still_there), text_of(neighbour));
}

TEST_F(start_at_sign_in_test,
       the_check_reads_whatever_string_value_the_user_has_and_turning_on_rewrites_it) {
  // The check says whether Windows starts something named Tallisk at sign-in, wherever it
  // points (another copy, one the user moved, one with arguments); only string values are
  // commands Windows runs. Turning on always writes this program's own path.
  const struct {
    const char* what;
    registry_value value;
    bool reads_as_on;
  } cases[] = {
      {"another copy's path", text_value(L"\"C:\\Old place\\tallisk.exe\""), true},
      {"a path without quotes", text_value(L"C:\\Tallisk\\tallisk.exe"), true},
      {"an expandable path",
       text_value(L"%LOCALAPPDATA%\\Programs\\Tallisk\\tallisk.exe", REG_EXPAND_SZ), true},
      {"a number", {REG_DWORD, {1, 0, 0, 0}}, false},
      {"bytes", {REG_BINARY, {'"', 0, 'C', 0}}, false},
  };
  const std::wstring expected = L"\"" + this_program() + L"\"";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_value(L"Tallisk", c.value);
    EXPECT_EQ(starts_at_sign_in(), c.reads_as_on);

    set_start_at_sign_in(true);
    const auto written = read_value(L"Tallisk");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text_of(*written), expected);
    EXPECT_TRUE(starts_at_sign_in());

    write_value(L"Tallisk", c.value);
    set_start_at_sign_in(false);
    EXPECT_FALSE(read_value(L"Tallisk")) << "turning off leaves the old value";
    EXPECT_FALSE(starts_at_sign_in());
  }
}

// Set in the environment of the copy the test below starts, which runs one test itself.
constexpr const wchar_t* copy_marker = L"TALLISK_AUTOSTART_TEST_COPY";

TEST_F(start_at_sign_in_test,
       a_program_in_a_folder_named_with_spaces_and_arabic_letters_is_named_whole) {
  if (GetEnvironmentVariableW(copy_marker, nullptr, 0) != 0) GTEST_SKIP() << "in the copy";
  // A narrow (code page) path would lose the Arabic letters; an unquoted one would stop at
  // the first space when Windows starts it.
  wchar_t temp[MAX_PATH + 1];
  ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::filesystem::path folder =
      std::filesystem::path(temp) /
      L"Tallisk \u0628\u062f\u0621 \u0627\u0644\u062a\u0634\u063a\u064a\u0644";
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / L"autostart_win_test.exe";
  std::filesystem::copy_file(this_program(), copy,
                             std::filesystem::copy_options::overwrite_existing);

  // The copy runs the first test: it checks the value against its own path.
  std::wstring command = L"\"" + copy.wstring() +
                         L"\" "
                         L"--gtest_filter=start_at_sign_in_test.turning_on_writes_this_programs_"
                         L"quoted_path_and_off_removes_only_that_value";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  ASSERT_TRUE(SetEnvironmentVariableW(copy_marker, L"1"));
  const BOOL created = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &started);
  SetEnvironmentVariableW(copy_marker, nullptr);
  ASSERT_TRUE(created) << "cannot start the copy: error " << GetLastError();
  const DWORD waited = WaitForSingleObject(started.hProcess, 60'000);
  DWORD status = 1;
  if (waited == WAIT_OBJECT_0)
    GetExitCodeProcess(started.hProcess, &status);
  else
    TerminateProcess(started.hProcess, 1);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the copy did not end";
  EXPECT_EQ(status, 0u) << "the copy's test failed: see its output above";
}

}  // namespace
}  // namespace tallisk
