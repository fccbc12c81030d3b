// Windows' TCP table says which process owns each socket; that process's token says whose
// program it is.
#include "platform/net/socket_owner.hpp"

#include <winsock2.h>
#include <windows.h>
#include <iphlpapi.h>
#include <sddl.h>

#include <memory>
#include <optional>
#include <vector>

#include "platform/win/text_win.hpp"

namespace tallisk {
namespace {

using boost::asio::ip::tcp;

struct handle_closer {
  void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using unique_handle = std::unique_ptr<std::remove_pointer_t<HANDLE>, handle_closer>;

struct local_freer {
  void operator()(void* memory) const { LocalFree(memory); }
};

// The IPv4 TCP table with each socket's owning process, or nothing when Windows refuses.
std::optional<std::vector<char>> tcp_table(TCP_TABLE_CLASS kind, std::string& failure) {
  std::vector<char> table;
  DWORD size = 0;
  // The table grows between asking its size and reading it: try a few times.
  for (int attempt = 0; attempt < 5; ++attempt) {
    table.resize(size);
    const DWORD result =
        GetExtendedTcpTable(table.empty() ? nullptr : table.data(), &size, FALSE, AF_INET, kind, 0);
    if (result == NO_ERROR) return table;
    if (result != ERROR_INSUFFICIENT_BUFFER) {
      failure = "cannot read the TCP table: " + win::error_text(result);
      return std::nullopt;
    }
  }
  failure = "cannot read the TCP table: it keeps growing";
  return std::nullopt;
}

DWORD table_address(const tcp::endpoint& endpoint) {
  return htonl(endpoint.address().to_v4().to_uint());
}
DWORD table_port(const tcp::endpoint& endpoint) { return htons(endpoint.port()); }

// The user a token belongs to, as a SID in `storage`.
PSID token_user(HANDLE token, std::vector<char>& storage) {
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  storage.resize(size);
  if (!GetTokenInformation(token, TokenUser, storage.data(), size, &size)) return nullptr;
  return reinterpret_cast<TOKEN_USER*>(storage.data())->User.Sid;
}

std::string describe_sid(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD name_size = std::size(name);
  DWORD domain_size = std::size(domain);
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &name_size, domain, &domain_size, &use))
    return win::utf8_from_wide(domain) + "\\" + win::utf8_from_wide(name);
  wchar_t* text = nullptr;
  if (ConvertSidToStringSidW(sid, &text)) {
    const std::unique_ptr<void, local_freer> owned(text);
    return win::utf8_from_wide(text);
  }
  return "an account Windows cannot name";
}

bool running_under_wine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

socket_owner owner_of_process(DWORD process_id) {
  const std::string process = "process " + std::to_string(process_id);
  // Windows names the owning process of every live connection; Wine names none, for any
  // program, its own included.
  if (process_id == 0)
    return running_under_wine()
               ? socket_owner{socket_owner::verdict::no_owners_kept, "Wine names no owning process"}
               : socket_owner{socket_owner::verdict::unknown, "the system names no process"};

  HANDLE own_token_raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &own_token_raw))
    return {socket_owner::verdict::unknown,
            "cannot read this program's own user: " + win::error_text(GetLastError())};
  const unique_handle own_token(own_token_raw);
  std::vector<char> own_storage;
  const PSID own_user = token_user(own_token.get(), own_storage);
  if (!own_user)
    return {socket_owner::verdict::unknown,
            "cannot read this program's own user: " + win::error_text(GetLastError())};

  const unique_handle peer_process(
      OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  HANDLE peer_token_raw = nullptr;
  if (peer_process && OpenProcessToken(peer_process.get(), TOKEN_QUERY, &peer_token_raw)) {
    const unique_handle peer_token(peer_token_raw);
    std::vector<char> peer_storage;
    if (const PSID peer_user = token_user(peer_token.get(), peer_storage)) {
      const bool same = EqualSid(own_user, peer_user);
      return {same ? socket_owner::verdict::this_user : socket_owner::verdict::other_user,
              process + " of " + describe_sid(peer_user)};
    }
  }
  // Windows does not let a user open the token of another user's program. The session says
  // at least that much: each signed-in user has sessions of their own.
  const DWORD why = GetLastError();
  DWORD own_session = 0;
  DWORD peer_session = 0;
  if (ProcessIdToSessionId(GetCurrentProcessId(), &own_session) &&
      ProcessIdToSessionId(process_id, &peer_session) && own_session != peer_session)
    return {socket_owner::verdict::other_user,
            process + " in session " + std::to_string(peer_session)};
  return {socket_owner::verdict::unknown,
          "cannot read the user of " + process + ": " + win::error_text(why)};
}

// The owner of the first socket of the system's TCP table of `kind` that `matches`. The port
// fields hold the port in their low 16 bits, in network order.
template <typename Match>
socket_owner owner_of_first_row(TCP_TABLE_CLASS kind, Match matches, const char* not_found) {
  std::string failure;
  const auto table = tcp_table(kind, failure);
  if (!table) return {socket_owner::verdict::unknown, failure};
  const auto& rows = *reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(table->data());
  for (DWORD i = 0; i < rows.dwNumEntries; ++i)
    if (matches(rows.table[i])) return owner_of_process(rows.table[i].dwOwningPid);
  return {socket_owner::verdict::unknown, not_found};
}

}  // namespace

socket_owner owner_of_peer(const tcp::endpoint& local, const tcp::endpoint& remote) {
  // The link listens on IPv4 only; an IPv6 peer cannot be told, so it is not known.
  if (!local.address().is_v4() || !remote.address().is_v4())
    return {socket_owner::verdict::unknown, "only IPv4 connections can be looked up"};
  // The peer's socket: its own end is our remote end, its far end is ours.
  return owner_of_first_row(
      TCP_TABLE_OWNER_PID_ALL,
      [&](const MIB_TCPROW_OWNER_PID& row) {
        return row.dwLocalAddr == table_address(remote) &&
               (row.dwLocalPort & 0xFFFF) == table_port(remote) &&
               row.dwRemoteAddr == table_address(local) &&
               (row.dwRemotePort & 0xFFFF) == table_port(local);
      },
      "no such connection");
}

socket_owner owner_of_listener(const tcp::endpoint& endpoint) {
  if (!endpoint.address().is_v4())
    return {socket_owner::verdict::unknown, "only IPv4 listeners can be looked up"};
  // A listener on the wildcard address takes the port on every address.
  return owner_of_first_row(
      TCP_TABLE_OWNER_PID_LISTENER,
      [&](const MIB_TCPROW_OWNER_PID& row) {
        return (row.dwLocalPort & 0xFFFF) == table_port(endpoint) &&
               (row.dwLocalAddr == table_address(endpoint) || row.dwLocalAddr == 0);
      },
      "no listener found on that port");
}

}  // namespace tallisk
