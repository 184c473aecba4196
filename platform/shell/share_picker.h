#pragma once
// The system share picker's stand-in: a popover over the middle of the focused window's content with
// two services, "Copy Link" (the clipboard) and "Open in Browser" (the default browser).

#include <string>

namespace tavrin::shell {

/// Shows the picker for `url` anchored at the centre of the key window's content (else the
/// application's first window's). Main thread only. False when a picker is already open, when no
/// window can anchor it, or when there is no display. Choosing a service or dismissing the
/// picker closes it, and the next call may show one again.
bool show_share_picker(const std::string& url);

}  // namespace tavrin::shell
