// tavrin-backend --port N --data PATH [--test-mode] [--session-ttl SECONDS] [--fonts DIR] [--updates DIR] [--app-version FILE] [--web DIR] [--web DIR]
//                [--tls-cert FILE --tls-key FILE]
// Prints the address it listens on (https:// with a certificate) as its first line, then serves until killed,
// writing one line per answered request (method, path, status) to stderr.

#include "server.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

tavrin::backend::BackendServer* running = nullptr;

void onSignal(int) {
  if (running) running->stop();
}

int usage(const std::string& problem) {
  std::cerr << "tavrin-backend: " << problem << "\n"
            << "usage: tavrin-backend --port N --data PATH [--test-mode] [--session-ttl SECONDS] [--fonts DIR] [--updates DIR] [--app-version FILE]\n"
            << "                      [--tls-cert FILE --tls-key FILE]\n";
  return 2;
}

bool parseNumber(const std::string& text, long long& out) {
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 10);
  return !text.empty() && end && *end == '\0' && out >= 0;
}

// Without --fonts, a "fonts" folder beside the binary is served when there is one.
std::string defaultFontsDir() {
  std::error_code error;
  const auto beside = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "fonts";
  return !error && std::filesystem::is_directory(beside, error) ? beside.string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  tavrin::backend::ServerOptions options;
  options.logRequests = true;
  long long port = 0;
  std::string appVersionFile;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--test-mode") options.testMode = true;
    else if (arg == "--port" && hasValue) {
      if (!parseNumber(argv[++i], port) || port > 65535) return usage("--port takes a number from 0 to 65535");
    } else if (arg == "--data" && hasValue) options.dataPath = argv[++i];
    else if (arg == "--session-ttl" && hasValue) {
      long long seconds = 0;
      if (!parseNumber(argv[++i], seconds) || seconds == 0) return usage("--session-ttl takes a positive number");
      options.sessionTtlMillis = seconds * 1000;
    } else if (arg == "--fonts" && hasValue) options.fontsDir = argv[++i];
    else if (arg == "--updates" && hasValue) options.updatesDirectory = argv[++i];
    else if (arg == "--app-version" && hasValue) appVersionFile = argv[++i];
    else if (arg == "--web" && hasValue) options.webDir = argv[++i];
    else if (arg == "--tls-cert" && hasValue) options.tlsCertFile = argv[++i];
    else if (arg == "--tls-key" && hasValue) options.tlsKeyFile = argv[++i];
    else return usage("unknown argument " + arg);
  }
  if (options.dataPath.empty()) return usage("--data is required");
  if (options.tlsCertFile.empty() != options.tlsKeyFile.empty()) return usage("--tls-cert and --tls-key go together");
  if (options.fontsDir.empty()) options.fontsDir = defaultFontsDir();

  try {
    if (!appVersionFile.empty()) options.appVersionPolicy = tavrin::backend::readAppVersionPolicy(appVersionFile);
    tavrin::backend::BackendServer server(options);
    const int bound = server.bind(static_cast<int>(port));
    std::cout << server.scheme() << "://127.0.0.1:" << bound << std::endl;
    running = &server;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    server.listen();
    running = nullptr;
  } catch (const std::exception& error) {
    std::cerr << "tavrin-backend: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
