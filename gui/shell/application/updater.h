// Updates of the program, through WinSparkle.dll.
#pragma once

#include <functional>

// Loads the library from the program's folder, for good.
bool load_updater();

struct UpdateSource {
    const char* feed_url;
    const char* public_key;  // PEM
};

// Without a feed, or a key that can vouch for what it offers, the updater stays off. `quit` runs on "background
// jobs" when the updater has started an installer; the updater waits until it returns, once the program has stopped
// its work.
void start_updater(const UpdateSource& source, std::function<void()> quit);
void stop_updater();

// Any thread may call this.
void check_update_with_ui();
