#pragma once
// A HostServices for tests: records what the commands asked of the window host.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/host_services.hpp"

namespace praven::test {

class FakeHost : public HostServices {
public:
    void quit(int code) override { quit_code = code; }
    void toggle_devtools() override { ++devtools_toggles; }
    std::optional<std::string> pick_folder() override {
        ++picks;
        return picked;
    }
    void emit_event(const std::string& event, const std::string& payload_json) override {
        events.emplace_back(event, payload_json);
    }

    std::optional<int> quit_code;
    int devtools_toggles = 0;
    int picks = 0;
    std::optional<std::string> picked;
    std::vector<std::pair<std::string, std::string>> events;  // event name, payload JSON
};

}  // namespace praven::test
