/*
 * Finds the row for a command, runs its body on the thread or task kind the row names, and turns
 * the result or the exception into the reply. The table is not changed after construction and is
 * shared with running tasks.
 */
#include "frame/dispatcher.h"

namespace tavrin::frame {
namespace {

void answer(const shell::Invocation& call, const CommandBody& body, std::stop_token stop = {}) {
  try {
    call.reply->resolve(body(CommandCall(call, std::move(stop))));
  } catch (const std::exception& error) {
    call.reply->reject(error.what());
  }
}

}  // namespace

// Looks the window up at each call, since it may have closed after the command was sent; the error
// then becomes a rejected reply.
shell::Window& CommandCall::window() const {
  auto* window = app().window(invocation_.window);
  if (!window) throw shell::CommandError("window `" + invocation_.window + "` is closed");
  return *window;
}

Dispatcher::Dispatcher(std::vector<CommandRow> rows) {
  auto table = std::make_shared<std::unordered_map<std::string_view, CommandRow>>();
  // emplace keeps the first row when two have the same name.
  for (auto& row : rows) table->emplace(row.name, std::move(row));
  rows_ = std::move(table);
}

bool Dispatcher::operator()(shell::Invocation&& call) const {
  auto it = rows_->find(call.command);
  // False means the command is unknown; nothing was moved from call and no reply was sent.
  if (it == rows_->end()) return false;
  const auto& row = it->second;
  switch (row.runs) {
    case Runs::main_thread:
      answer(call, row.body);
      break;
    case Runs::async:
      // The task uses row by reference, so it also holds rows_ to keep the table alive if the
      // dispatcher goes first.
      call.app->runtime().spawn(
          [rows = rows_, &row, call = std::move(call)](std::stop_token stop) { answer(call, row.body, stop); });
      break;
    case Runs::async_long:
      call.app->runtime().spawn_long(
          [rows = rows_, &row, call = std::move(call)](std::stop_token stop) { answer(call, row.body, stop); });
      break;
    case Runs::async_pool:
      call.app->runtime().spawn_blocking([rows = rows_, &row, call = std::move(call)] { answer(call, row.body); });
      break;
  }
  return true;
}

}  // namespace tavrin::frame
