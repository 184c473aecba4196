/*
 * Runs the feed check, the offer and the installation strictly one after another, so start-up
 * waits until the user has answered and any accepted installation has ended.
 */
#include "direct_updates/direct_updates.h"
#include "direct_updates/prompt_catalogue.h"

#include "shell/prompt.h"
#include "system/preferred_languages.h"

#include <cstdio>

namespace tavrin::direct_updates {

void check_before_editor(shell::App& app, const shell::UpdaterSettings& settings) {
  const shell::Updater updater(settings);
  const auto update = updater.check();
  if (!update) return;

  const auto texts = prompt_texts(prompt_language(system::user_locale()));
  // No window exists yet: the dialogs have no parent.
  const bool accepted = shell::ask(app, {"Tavrin", offer_message(texts, update->version), shell::Prompt::Kind::info,
                                         texts.install, texts.later});
  if (!accepted) return;
  // Only download, installation and restart are guarded here; an UpdaterError from the constructor
  // or from check() above passes on to the caller.
  try {
    updater.download_and_install(*update);
    updater.restart();
  } catch (const shell::UpdaterError& error) {
    std::fprintf(stderr, "Desktop update installation failed: %s\n", error.what());
    shell::ask(app, {"Tavrin", texts.failed, shell::Prompt::Kind::error, "OK", std::nullopt});
  }
}

}  // namespace tavrin::direct_updates
