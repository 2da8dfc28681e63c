// The desktop host's entry point. The web build is linked in as the table `praven_web_files`,
// generated from the web build folder at build time.
#include "app/startup.hpp"

extern const praven::kit::PackTable praven_web_files;

int main() { return praven::app::main_entry(praven_web_files); }
