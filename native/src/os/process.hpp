#pragma once
// Starting outside programs. Always an argument vector, never a shell command line.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace praven::os {

struct ProcessOutput {
    int exit_code = -1;        // -1 when the program could not be started or was killed by a signal
    std::string out;           // captured standard output
    std::string err;           // captured standard error (or the reason it could not start)
    bool started = false;
};

// Runs argv[0] (looked up on PATH when it has no '/') with the rest as its arguments, waits for it
// and captures both output streams.
ProcessOutput run_capture(const std::vector<std::string>& argv);
// The same, with standard output handed to `on_out` chunk by chunk as it comes (for a program
// that reports its progress there) instead of being captured.
using OutputSink = std::function<void(std::string_view)>;
ProcessOutput run_capture(const std::vector<std::string>& argv, const OutputSink& on_out);

// Starts a program and leaves it running (detached, reaped); returns false with a reason when it
// could not be started.
bool spawn_detached(const std::vector<std::string>& argv, std::string* why = nullptr);

// The absolute path of a program found on PATH, if any.
std::optional<std::string> find_on_path(const std::string& name);

}  // namespace praven::os
