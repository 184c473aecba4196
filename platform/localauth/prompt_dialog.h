#pragma once
// The dialog that stands in for the Touch ID prompt when a person runs the program.

#include "platform/localauth/evaluation.h"

namespace tavrin::platform::localauth {

/// Shows `prompt` in a dialog on the GTK main thread. The person's confirmation answers true; the
/// cancel button (titled with the prompt's cancel title) or closing the dialog answers a user cancel;
/// the fallback button (shown when the prompt has a fallback title) answers a user fallback.
/// Without a display the answer is the platform's "interaction not allowed" error.
void present_prompt_dialog(const Prompt& prompt, Completion done);

}  // namespace tavrin::platform::localauth
