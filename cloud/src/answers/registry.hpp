#pragma once
// Structured answers of analysis tasks, one file per page family. A family file announces each of
// its answers with the cue it answers: the opening of the instruction (the system prompt, else the
// prompt) or the value of a body field the caller sends. Files add answers side by side; none
// edits a shared list.
#include <string>

#include "answers/facts.hpp"
#include "results/results.hpp"

namespace cloud {

struct AnswerRequest {
    const TaskInput& in;
    std::string system;       // system_prompt
    std::string instruction;  // the system prompt, else the prompt, without leading white space
    std::string all;          // system prompt and prompt together
    std::string markers;      // where test markers are looked for: `all` with test control, else empty
    std::string scene;        // business_scene
    std::string mode;
    std::string kind;         // params.analysisKind
    Facts facts;
};

using AnswerFn = std::string (*)(const AnswerRequest& req);

// Body-field cues are looked at first, in this order; then the longest matching opening.
enum class CueField { BusinessScene, Mode, AnalysisKind, TaskType, Opening };

struct AnswerCue {
    CueField field;
    std::string value;
};

inline AnswerCue opening(std::string text) { return {CueField::Opening, std::move(text)}; }

// One registration per cue; answer files hold these as static objects.
struct Answer {
    Answer(AnswerCue cue, AnswerFn fn);
};

// For callers no family answers: the shape the prompt itself asks for (its own skeleton, direction
// keys, bracketed lines, numbered selling points), else Markdown.
std::string general_answer(const AnswerRequest& req);

}  // namespace cloud
