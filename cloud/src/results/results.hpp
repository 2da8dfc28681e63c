#pragma once
// What a finished task yields: PNG pictures, answer texts, MP4 clips, MP3 speech and music.
#include <optional>
#include <string>

#include "service/util.hpp"

namespace cloud {

class App;

enum class ResultKind { Image, Text, Video, Speech, Music };

struct TaskInput {
    std::int64_t id = 0;
    std::string task_type;
    std::string endpoint;
    std::string prompt;
    std::string model;
    json::object params;  // the submitted body without inline data
    std::optional<std::string> reference;  // first reference image bytes
    int width = 1024, height = 1024;
    bool direct_download = true;
    bool test_markers = false;  // "[[studio:…]]" and "[[answer:…]]" in the prompt act (test control only)
};

struct Outcome {
    bool ok = true;
    json::array paths;
    json::array base64;
    std::string error;
};

ResultKind result_kind(const std::string& task_type, const json::object& params);
Outcome produce_result(App& app, const TaskInput& in);

// The answer text of an analysis or text task; chosen by what the caller's body asks for.
std::string analysis_answer(const TaskInput& in);

// Media made with ffmpeg and espeak-ng (argument vectors, no shell); throw on failure.
std::string make_clip(App& app, const std::string& keyframe_png, double seconds, int width, int height);
std::string make_speech(App& app, const std::string& text, double speed);
std::string make_music(App& app, double seconds, const std::string& seed_text);

}  // namespace cloud
