#pragma once
// What the tests of the product's web build in the real shell share: the backend stand-in over HTTPS on loopback,
// the keyring's session credential, and screenshots of the program's window.

#include "keychain/keychain.h"
#include "secure_credential/secure_credential.h"
#include "server.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::frame {

using nlohmann::json;

/// The stand-in in test mode on the port the test's web build addresses, serving HTTPS with a certificate made for
/// this run; the test's own calls check the certificate against the run's CA. Its store is thrown away unless a
/// file is given, which a later run opens again.
class LoopbackBackend {
 public:
  explicit LoopbackBackend(const std::string& dataPath = ":memory:") {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-startup-shell.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder for the certificate");
    folder_ = pattern;
    const std::string command = std::string("bash '") + TAVRIN_MAKE_CERTIFICATE + "' '" + pattern + "' localhost 127.0.0.1";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the loopback certificate");
    backend::ServerOptions options;
    options.dataPath = dataPath;
    options.testMode = true;
    options.tlsCertFile = certificate().string();
    options.tlsKeyFile = (folder_ / "server.key").string();
    server_ = std::make_unique<backend::BackendServer>(options);
    try {
      server_->bind(TAVRIN_STARTUP_SHELL_PORT);
    } catch (const std::runtime_error& error) {
      throw std::runtime_error(std::string(error.what()) + " (choose another port: cmake -DTAVRIN_STARTUP_SHELL_PORT=N)");
    }
    thread_ = std::thread([this] { server_->listen(); });
    server_->waitUntilListening();
    client_ = std::make_unique<httplib::SSLClient>("127.0.0.1", TAVRIN_STARTUP_SHELL_PORT);
    client_->set_ca_cert_path((folder_ / "ca.pem").c_str());
    client_->enable_server_certificate_verification(true);
  }
  LoopbackBackend(const LoopbackBackend&) = delete;
  LoopbackBackend& operator=(const LoopbackBackend&) = delete;
  ~LoopbackBackend() {
    server_->stop();
    thread_.join();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  /// The certificate the stand-in presents.
  std::filesystem::path certificate() const { return folder_ / "server.pem"; }

  /// Sends a JSON request and gives the answer's status and body; the body is null when it is not JSON.
  std::pair<int, json> call(const std::string& method, const std::string& path, const json& body = nullptr,
                            const std::string& accessToken = "") {
    httplib::Headers headers;
    if (!accessToken.empty()) headers.emplace("authorization", "Device " + accessToken);
    auto answer = method == "GET" ? client_->Get(path.c_str(), headers)
                                  : client_->Post(path.c_str(), headers, body.dump(), "application/json");
    if (!answer) throw std::runtime_error(method + " " + path + " failed: " + httplib::to_string(answer.error()));
    return {answer->status, json::parse(answer->body, nullptr, false)};
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<backend::BackendServer> server_;
  std::thread thread_;
  std::unique_ptr<httplib::SSLClient> client_;
};

/// The keyring's session credential as the page stores it (the credential namespace, then the key); the test puts
/// the keyring's earlier value back when it ends.
class SessionCredential {
 public:
  static constexpr const char* kKey = "tavrin.credentials.identity.session";

  SessionCredential() : earlier_(read()) {}
  SessionCredential(const SessionCredential&) = delete;
  SessionCredential& operator=(const SessionCredential&) = delete;
  ~SessionCredential() {
    if (earlier_) secure_credential::secure_credential("main", "set", kKey, earlier_, keychain::system_keychain());
    else secure_credential::secure_credential("main", "delete", kKey, std::nullopt, keychain::system_keychain());
  }

  /// The stored credential, or nothing.
  static std::optional<std::string> read() {
    const json answer = secure_credential::secure_credential("main", "get", kKey, std::nullopt, keychain::system_keychain());
    return answer["value"].is_string() ? std::optional(answer["value"].get<std::string>()) : std::nullopt;
  }
  /// Stores `value` as the credential.
  static void write(const std::string& value) {
    secure_credential::secure_credential("main", "set", kKey, value, keychain::system_keychain());
  }
  /// Removes the credential: the keyring of a device that never had a library.
  static void erase() {
    secure_credential::secure_credential("main", "delete", kKey, std::nullopt, keychain::system_keychain());
  }

 private:
  std::optional<std::string> earlier_;
};

/// Raises the program's own window (other GUI tests may share the display) and saves it as a PNG.
inline bool save_window_screenshot(const std::filesystem::path& file) {
  std::filesystem::remove(file);
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command = "w=" + window + " && [ -n \"$w\" ] && xdotool windowraise \"$w\" && sleep 0.3 && import -window \"$w\" '" +
                              file.string() + "'";
  return std::system(command.c_str()) == 0 && std::filesystem::exists(file);
}

/// A point of the page, in CSS pixels of its viewport, and the viewport's size, as the page measured them.
struct PagePoint {
  int x = 0;
  int y = 0;
  int viewportWidth = 0;
  int viewportHeight = 0;
};

/// Moves the pointer to `point` of the program's window and clicks it there, the way a person does. The web view
/// fills the window's lower right (a menu bar may sit above it), so the page's origin is where the window's size
/// exceeds the viewport's.
inline bool click_in_page(const PagePoint& point) {
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command =
      "w=" + window + " && [ -n \"$w\" ] && eval $(xdotool getwindowgeometry --shell \"$w\") && xdotool windowraise \"$w\" && " +
      "xdotool mousemove --sync --window \"$w\" $((WIDTH - " + std::to_string(point.viewportWidth) + " + " + std::to_string(point.x) +
      ")) $((HEIGHT - " + std::to_string(point.viewportHeight) + " + " + std::to_string(point.y) + ")) && sleep 0.1 && xdotool click 1";
  return std::system(("bash -c '" + command + "'").c_str()) == 0;
}

/// Presses `keys` (xdotool key names) in the program's window, where the page's focus is.
inline bool press_keys(const std::string& keys) {
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command = "w=" + window + " && [ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" && xdotool key --delay 80 " + keys;
  return std::system(("bash -c '" + command + "'").c_str()) == 0;
}

/// Types `text` (letters, digits and spaces) in the program's window, where the page's focus is, key by key.
inline bool type_in_page(const std::string& text) {
  for (const char c : text) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ') return false;
  }
  const std::string window = "$(xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " | head -n 1)";
  const std::string command = "w=" + window + " && [ -n \"$w\" ] && xdotool windowfocus --sync \"$w\" && xdotool type --delay 60 \"" + text + "\"";
  return std::system(("bash -c '" + command + "'").c_str()) == 0;
}

/// The program's visible windows (X window ids), in xdotool's order.
inline std::vector<std::string> visible_windows() {
  std::vector<std::string> windows;
  const std::string command = "xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return windows;
  char line[64];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string id(line);
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r')) id.pop_back();
    if (!id.empty()) windows.push_back(id);
  }
  pclose(pipe);
  return windows;
}

/// Waits up to 15 s for a window of the program that is not among `before` (a dialog it opened), then types
/// `path` into its focused name field, replacing the proposed name, and presses Return.
inline bool answer_save_dialog(const std::vector<std::string>& before, const std::filesystem::path& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  std::string dialog;
  while (dialog.empty() && std::chrono::steady_clock::now() < deadline) {
    for (const auto& window : visible_windows()) {
      if (std::find(before.begin(), before.end(), window) == before.end()) dialog = window;
    }
    if (dialog.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (dialog.empty()) return false;
  // The dialog maps before its name field takes the keyboard.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  const std::string command = "xdotool windowactivate --sync " + dialog + " ; xdotool windowfocus --sync " + dialog +
                              " && xdotool key --delay 80 ctrl+a && xdotool type --delay 30 '" + path.string() +
                              "' && sleep 0.5 && xdotool key --delay 80 Return";
  return std::system(command.c_str()) == 0;
}

}  // namespace tavrin::frame
