#include "os/notice.hpp"

#include "os/process.hpp"

namespace praven::os {

void show_notice(const std::string& title, const std::string& text) {
    // notify-send talks to the notification service of this user's session only.
    spawn_detached({"notify-send", "--app-name=" + title, title, text});
}

}  // namespace praven::os
