#pragma once
// Carries the page's command requests to the command thread and their replies back to the main
// loop. Bodies run one at a time in arrival order off the main loop, so the window keeps drawing
// and answering kit calls while a long body (an ffmpeg run, a large save) works. What a body
// needs of the toolkit (quitting, the inspector, the folder dialog) is done on the main loop while
// the body waits, so no other body starts while the folder dialog is open.
#include <functional>

#include "bridge/command_thread.hpp"
#include "bridge/host_services.hpp"
#include "kit/commands.hpp"

namespace praven::kit {

// Runs `fn` on the main loop and waits for it; runs it at once when already there.
void run_on_main_loop(const std::function<void()>& fn);

class CommandChannel {
public:
    // `toolkit` is the window host; its methods are only ever called on the main loop.
    explicit CommandChannel(HostServices& toolkit) : services_(toolkit) {}

    // Called on the main loop; `answer` is called on the main loop with the reply, exactly once.
    void submit(CommandRequest request, std::function<void(CommandReply)> answer);
    // The same for a body of the host's own (a step of a command): queued behind the requests
    // before it; `name` names the command in the rejection of a body that throws.
    void run(std::string name, std::function<CommandReply()> body, std::function<void(CommandReply)> answer);

private:
    // The bodies' view of the host: every call is handed to the main loop.
    class MainLoopServices : public HostServices {
    public:
        explicit MainLoopServices(HostServices& toolkit) : toolkit_(toolkit) {}
        void quit(int exit_code) override;
        void toggle_devtools() override;
        std::optional<std::string> pick_folder() override;
        void emit_event(const std::string& event, const std::string& payload_json) override;

    private:
        HostServices& toolkit_;
    };

    MainLoopServices services_;
    bridge::CommandThread thread_;
};

}  // namespace praven::kit
