#pragma once

#include <string>

#include "platform/clipboard/clipboard.hpp"

namespace tallisk {

// `utf8` as a shared clipboard text. A large text is kept without spare capacity, the free
// memory its transfer left goes back to the system, and so does the text's own when its
// last holder drops it, so that a text replaced on the clipboard does not stay resident.
shared_clipboard_text share_clipboard_text(std::string utf8);

}  // namespace tallisk
