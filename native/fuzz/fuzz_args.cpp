// libFuzzer target for the command argument reader: the first byte picks a command of the table,
// the rest is the argument object text as the page would send it. Only the reading is exercised;
// no command body runs, so nothing touches the disk or the network.
#include <boost/json.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/dispatch.hpp"
#include "bridge/records_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const auto table = praven::bridge::command_table();
    const auto& cmd = table[data[0] % table.size()];
    const std::string_view args(reinterpret_cast<const char*>(data + 1), size - 1);
    (void)praven::bridge::check_args(std::string(cmd.name), args);

    // The record readers on any JSON value, not only under "req".
    boost::system::error_code ec;
    boost::json::value v = boost::json::parse(args, ec);
    if (!ec) {
        (void)praven::bridge::read_save_file_request(v);
        (void)praven::bridge::read_compose_final_video_request(v);
        (void)praven::bridge::read_assemble_videos_request(v);
        (void)praven::bridge::read_mix_video_audio_request(v);
        (void)praven::bridge::describe_json_value(v);
    }
    return 0;
}
