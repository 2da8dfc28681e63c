#pragma once
// The script the host injects into the packaged page at document start (top frame only): the
// bridge object `window.__PRAVEN_HOST__` that carries commands and kit operations over the ipc
// scheme, delivers host events, and replaces window.alert/confirm by requests to the dialog
// facility (which the permission set refuses).
#include <string>

namespace praven::kit {

std::string page_script(const std::string& api_base);

}  // namespace praven::kit
