// Starts, stops, clears and exports the one connectivity trace. Any thread may call anything.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Every change that a window would show is announced with kConnectivityTraceChanged.
namespace connectivity_trace {

// Appends to what earlier sessions left. On failure `error` is a sentence for the user.
bool start(std::wstring& error);
// Returns at once; the trace counts as running until its file is closed.
void stop();
void stop_and_wait();

// Deletes a stopped trace. False while it runs or is being exported, and when its file cannot be deleted.
bool clear();
// Stops the trace, waits for an export, and deletes the whole trace folder.
void discard();

// `done` gets the error, empty on success: on the main queue, or at once when the export is refused.
void export_to(const std::wstring& path, std::function<void(const std::wstring& error)> done);

bool running();
bool exporting();
int64_t started_at();  // seconds since 1970; 0 while stopped
// The trace is unchanged since an export that could not remove it.
bool exported();

// The path of a program or a folder; empty for the app with the busiest connections.
std::string attention_focus();
void set_attention_focus(const std::string& focus);

// A running trace keeps the choice that it started with.
bool simple_probing();
void set_simple_probing(bool on);

// The app that the analysis concentrates on; empty for every app.
std::string problem_app();
void set_problem_app(const std::string& app);

}  // namespace connectivity_trace
