#pragma once
#include <string>

namespace cloud {

// Switches one check of the status document ("ok" or empty clears the switch); test control only.
void set_status_override(const std::string& check, const std::string& status);

}  // namespace cloud
