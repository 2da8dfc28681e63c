/*
 * Carries a save through opening, waiting and committing. Opening yields a shared `PendingSave`,
 * which the map holds under a random token until it is taken, its owner is dropped or its deadline
 * passes. Committing works on a save already taken out of the map, so the two ends never touch the
 * map themselves.
 */
#include "kit/page_saves.hpp"

#include <cstdio>
#include <random>

#include "bridge/dispatch.hpp"

namespace praven::kit {

namespace {

// 128 random bits as hex: a token nobody guesses.
std::string new_token() {
    static std::mt19937_64 rng{std::random_device{}()};
    // Two 64-bit values at 16 zero-padded hex digits each, plus the terminating NUL, make 33.
    char text[33];
    std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(rng()),
                  static_cast<unsigned long long>(rng()));
    return text;
}

}  // namespace

Result<std::shared_ptr<PendingSave>> open_page_save(std::string_view args_json, std::uint64_t length) {
    auto req = bridge::read_save_file_args(args_json);
    if (!req) return fail(req.error());
    auto opened = bridge::open_save(req->root_path, req->category, req->file_name);
    if (!opened) return fail(opened.error());
    return std::make_shared<PendingSave>(PendingSave{std::move(*opened), length});
}

CommandReply commit_page_save(PendingSave& save, const std::string& write_error) {
    if (!write_error.empty()) {
        save.opened.file.discard();
        return {CommandReply::Rejected, "写入文件失败: " + write_error};
    }
    // `length` is the count announced at opening, passed on to be checked against what was
    // written.
    auto saved = bridge::commit_save(save.opened, save.length);
    if (!saved) return {CommandReply::Rejected, saved.error()};
    return {CommandReply::Json, bridge::save_file_answer(*saved)};
}

std::string PendingSaves::add(const void* owner, std::shared_ptr<PendingSave> save, Clock::time_point deadline) {
    std::string token = new_token();
    saves_[token] = Entry{owner, std::move(save), deadline};
    return token;
}

std::shared_ptr<PendingSave> PendingSaves::take(const std::string& token, const void* owner, Clock::time_point now) {
    auto it = saves_.find(token);
    // A wrong owner gets the same null as an unknown token, and the entry stays.
    if (it == saves_.end() || it->second.owner != owner) return nullptr;
    // The pointer is moved out first because `erase` destroys the entry.
    std::shared_ptr<PendingSave> save = std::move(it->second.save);
    bool expired = now > it->second.deadline;
    saves_.erase(it);
    // An expired save is erased as well, so its token cannot be retried; a take exactly at the
    // deadline still succeeds.
    return expired ? nullptr : save;
}

void PendingSaves::drop_owner(const void* owner) {
    // Erasing gives up only the map's share: a save already taken lives on with its holder.
    std::erase_if(saves_, [owner](const auto& e) { return e.second.owner == owner; });
}

void PendingSaves::drop_expired(Clock::time_point now) {
    std::erase_if(saves_, [now](const auto& e) { return now > e.second.deadline; });
}

}  // namespace praven::kit
