#pragma once
// A short message to the user who runs the program (a desktop notification), started and not
// waited for. Failures are ignored: the notice is a courtesy.
#include <string>

namespace praven::os {

void show_notice(const std::string& title, const std::string& text);

}  // namespace praven::os
