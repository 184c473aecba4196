#include "frame/startup.h"

#include "direct_updates/direct_updates.h"
#include "frame/main_window.h"
#include "frame/profile_in_use.h"
#include "native_menu/native_menu.h"
#include "personal_ai/requests.h"
#include "shell/main_thread.h"
#include "shell/profile_claim.h"
#include "shell/prompt.h"
#include "system/preferred_languages.h"
#include "tavrin/context/asset_request.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tavrin::frame {
namespace {

constexpr std::size_t context_stack_size = 8 * 1024 * 1024;

[[noreturn]] void fatal(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(101);
}

struct ContextJob {
  context::AssetTable assets;
  std::optional<context::StartupContext> result;
  std::string failure;
};

void* build_context_job(void* data) {
  auto& job = *static_cast<ContextJob*>(data);
  try {
    job.result.emplace(context::buildContext(std::move(job.assets)));
  } catch (const std::exception& error) {
    job.failure = error.what();
  }
  return nullptr;
}

// How long exit waits for running tasks after they were told to stop.
constexpr std::chrono::milliseconds exit_grace{1000};

// How long a start waits for the program that holds its profile to take its request.
constexpr std::chrono::milliseconds handover_patience{10000};

// Claims the profile folder for this process. When another program holds it, this start ends here: the
// other program took the request (its window comes forward), or it does not answer and the person is told.
// Two programs on one library would each write its database and break it.
std::optional<shell::ProfileClaim> claim_profile(const std::string& identifier, int& status) {
  auto claim = shell::ProfileClaim::claim(shell::default_data_directory(identifier), handover_patience);
  switch (claim.outcome()) {
    case shell::ProfileClaimOutcome::owner:
      return claim;
    case shell::ProfileClaimOutcome::handed_over:
      std::fprintf(stderr, "Tavrin is already running on this profile; its window was brought forward.\n");
      status = 0;
      return std::nullopt;
    case shell::ProfileClaimOutcome::not_answering:
      break;
  }
  std::fprintf(stderr, "Tavrin is already running on this profile and does not answer; this start ends.\n");
  const auto texts = profile_in_use_texts(system::user_locale());
  shell::ask_before_start({"Tavrin", texts.message, shell::Prompt::Kind::error, texts.confirm, std::nullopt});
  status = 1;
  return std::nullopt;
}

// The start-up task, on the async run time's long-running lane (it waits on the network and on
// the person answering the update offer): the update check, then the main window opened on the
// main thread; a window that cannot be built ends the process with status 1. Nobody waits for it.
void start_startup_task(shell::App& app, std::string product_name, ApplicationRouteTest is_route,
                        std::function<void(shell::App&)> opened) {
  app.runtime().spawn_long([&app, product_name = std::move(product_name), is_route = std::move(is_route),
                            opened = std::move(opened)](std::stop_token) {
    try {
      direct_updates::check_before_editor(app, shell::registered_updater(app));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Desktop update check unavailable: %s\n", error.what());
    }
    try {
      shell::run_on_main([&] {
        open_main_window(app, product_name, is_route);
        if (opened) opened(app);
      });
    } catch (const std::exception& error) {
      std::fprintf(stderr, "Cannot open Tavrin: %s\n", error.what());
      shell::post_to_main([&app] { app.exit(1); });
    }
  });
}

}  // namespace

context::StartupContext build_context_on_thread(context::AssetTable assets) {
  ContextJob job{std::move(assets), std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_stack_size);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_context_job, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  pthread_setname_np(thread, "tavrin-context");
  pthread_join(thread, nullptr);
  if (!job.result) {
    std::fprintf(stderr, "creating the start-up context panicked: %s\n", job.failure.c_str());
    std::exit(101);
  }
  return std::move(*job.result);
}

int run(context::AssetTable assets, LaunchOptions options) {
  auto context = std::make_shared<const context::StartupContext>(build_context_on_thread(std::move(assets)));
  std::optional<shell::ProfileClaim> profile;
  try {
    int status = 0;
    profile = claim_profile(context->config().identity.identifier, status);
    if (!profile) return status;
  } catch (const std::exception& error) {
    fatal(std::string("failed to run Tavrin desktop shell: ") + error.what());
  }
  options.services.app_identifier = context->config().identity.identifier;
  auto rows = command_table(options.services);
  for (auto& row : options.extra_commands) rows.push_back(std::move(row));

  shell::Builder builder;
  // The product name and update settings are read from the context once it exists (the hook
  // runs after that).
  auto product_name = std::make_shared<std::string>();
  auto updates = std::make_shared<shell::UpdaterSettings>();
  // A route of the web application is served by its page; any other file is a page of its own.
  ApplicationRouteTest is_route = [context](const std::string& url) {
    return context::resolveAssetKey(context->assets(), url) == "/index.html";
  };
  builder.setup([product_name, updates, is_route, opened = options.on_main_window](shell::App& app) {
    native_menu::install(app, *product_name);
    shell::register_updater(app, *updates);
    start_startup_task(app, *product_name, is_route, opened);
  });
  builder.on_page_load([](shell::Window&, bool) {});  // the shell attaches no behaviour to page loads
  builder.dialog_extension();
  builder.file_system_extension();
  builder.manage(std::make_shared<personal_ai::Requests>());
  builder.invoke_handler(Dispatcher(std::move(rows)));
  if (options.automation) {
    const auto& identity = context->config().identity;
    builder.allow_automation({identity.productName.empty() ? "Tavrin" : identity.productName, identity.version});
  }

  *product_name = context->config().identity.productName;
  const auto& endpoints = context->config().updater.endpoints;
  *updates = {endpoints.empty() ? "" : endpoints.front(), context->config().updater.pubkey,
              context->config().identity.version};
  shell::ShellContext shell_context;
  shell_context.identifier = context->config().identity.identifier;
  shell_context.assets = [context](const std::string& url) -> std::optional<shell::AssetResponse> {
    try {
      auto answer = context->requestAsset(url);
      return shell::AssetResponse{answer.status, answer.contentType, std::move(answer.headers), std::move(answer.body)};
    } catch (const context::AssetNotFound&) {
      return std::nullopt;
    }
  };
  shell_context.grant = [context](std::string_view command, std::string_view window) {
    return context->grant().check(command, window, true) == context::GrantDecision::Allowed;
  };
  const auto& icon = context->defaultIcon();
  shell_context.icon = shell::RgbaImage{icon.width, icon.height, {icon.rgba.begin(), icon.rgba.end()}};
  shell_context.name = product_name->empty() ? "Tavrin" : *product_name;
  shell_context.version = context->config().identity.version;
  std::unique_ptr<shell::App> app;
  int status = 0;
  try {
    app = builder.build(std::move(shell_context));
    profile->serve([&app] {
      if (auto* main = app->window("main")) main->present();
    });
    status = app->run();
  } catch (const std::exception& error) {
    fatal(std::string("failed to run Tavrin desktop shell: ") + error.what());
  }
  // Running tasks are told to stop; one that does not end within the grace (a provider stream, a
  // bridge wait) holds nothing to save, so the process ends without waiting for it.
  if (!app->stop_tasks(exit_grace)) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
  }
  return status;
}

}  // namespace tavrin::frame
