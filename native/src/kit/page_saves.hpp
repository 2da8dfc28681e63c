#pragma once
// save_file from the web process module in three steps, so the bytes are copied once, as the
// host's own write copies them: the host opens the hidden temporary beside the target (with
// save_file's checks and texts), the page's process writes the bytes straight into it, and the
// host renames it over the target. Between the steps an opened save waits in `PendingSaves`
// under a token that is good once, only for the view that opened it, and only until a deadline;
// a save that is dropped has its temporary removed.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/file_commands.hpp"
#include "kit/commands.hpp"

namespace praven::kit {

struct PendingSave {
    bridge::OpenedSave opened;
    std::uint64_t length = 0;  // the byte count the page announced
};

// Command-thread steps. Opening reads save_file's arguments as the command does (same
// rejections) and opens the temporary. Committing checks that the temporary holds the announced
// length and renames it, answering as save_file answers; a non-empty `write_error` (the page's
// process could not fill it) drops it and answers "写入文件失败: <write_error>".
Result<std::shared_ptr<PendingSave>> open_page_save(std::string_view args_json, std::uint64_t length);
CommandReply commit_page_save(PendingSave& save, const std::string& write_error);

// The opened saves waiting for their fill. Main loop only.
class PendingSaves {
public:
    using Clock = std::chrono::steady_clock;

    // Keeps `save` for `owner` until `deadline`; answers its token.
    std::string add(const void* owner, std::shared_ptr<PendingSave> save, Clock::time_point deadline);
    // Takes the save of `token` when `owner` opened it and it has not expired; null otherwise. A
    // token is taken once; another owner's attempt leaves it to its owner.
    std::shared_ptr<PendingSave> take(const std::string& token, const void* owner, Clock::time_point now);
    // Drops every save of `owner` (its page went away), or every save past its deadline.
    void drop_owner(const void* owner);
    void drop_expired(Clock::time_point now);
    bool empty() const { return saves_.empty(); }

private:
    struct Entry {
        const void* owner;
        std::shared_ptr<PendingSave> save;
        Clock::time_point deadline;
    };
    std::map<std::string, Entry> saves_;
};

}  // namespace praven::kit
