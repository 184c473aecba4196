#pragma once
// The update check before the library opens: asks the user about a newer release, installs it
// and restarts, or lets start-up go on to the main window.

#include "shell/updater.h"

namespace tavrin::shell {
class App;
}

namespace tavrin::direct_updates {

/// Checks the feed once and offers a newer release in the user's language. Throws
/// shell::UpdaterError only when the updater cannot be built or the feed check fails; every
/// outcome after an update was found is reported on standard error and in dialogs, and ends
/// normally (or in a restart into the installed version, which never returns).
void check_before_editor(shell::App& app, const shell::UpdaterSettings& settings);

}  // namespace tavrin::direct_updates
