/*
 * Picks the answer for an analysis task and returns its text. Registered answers sit in one list
 * inside the process, filled by the constructor of Answer. The entry point builds a request from
 * the task, looks for a body-field cue and then for an opening, and calls the function found, or
 * the general answer when nothing matches. Plain text generation returns before that lookup and
 * uses neither the list nor the test forms. Registration has to be finished before a request is
 * served, because the list has no lock.
 */
#include "answers/registry.hpp"

#include "answers/answer_forms.hpp"

#include <stdexcept>
#include <vector>

namespace cloud {

namespace {

struct Entry {
    AnswerCue cue;
    AnswerFn fn;
};

// The list is a function-local static, so it exists as soon as the first Answer object in any
// source file registers, whatever order static objects are built in.
std::vector<Entry>& entries() {
    static std::vector<Entry> e;
    return e;
}

std::string left_trimmed(const std::string& s) {
    auto i = s.find_first_not_of(" \t\r\n");
    return i == std::string::npos ? std::string() : s.substr(i);
}

const std::string& field_value(const AnswerRequest& req, CueField f) {
    switch (f) {
        case CueField::BusinessScene: return req.scene;
        case CueField::Mode: return req.mode;
        case CueField::AnalysisKind: return req.kind;
        case CueField::TaskType: return req.in.task_type;
        case CueField::Opening: break;
    }
    return req.instruction;
}

// Pages put blocks of their own (the seller's facts) above a template, so an opening may start any line.
bool opens_a_line(const std::string& text, const std::string& opening) {
    return starts_with(text, opening) || contains(text, "\n" + opening);
}

AnswerFn find_answer(const AnswerRequest& req) {
    for (CueField f : {CueField::BusinessScene, CueField::Mode, CueField::AnalysisKind, CueField::TaskType}) {
        const std::string& v = field_value(req, f);
        // An absent field is no cue; the next field gets its turn.
        if (v.empty()) continue;
        for (auto& e : entries())
            if (e.cue.field == f && e.cue.value == v) return e.fn;
    }
    // On equal length the earlier registration stays, because the comparison is strict.
    const Entry* best = nullptr;
    for (auto& e : entries())
        if (e.cue.field == CueField::Opening && opens_a_line(req.instruction, e.cue.value) &&
            (!best || e.cue.value.size() > best->cue.value.size()))
            best = &e;
    return best ? best->fn : nullptr;
}

std::string text_answer(const Facts& f) {
    return "以下是根据您的要求生成的内容：\n\n" + f.name + "，" + f.points[0] + "，" + f.points[1] + "。" + "适合" + f.audience +
           "，在" + f.scenes.front() + "中使用更显品质。";
}

}  // namespace

Answer::Answer(AnswerCue cue, AnswerFn fn) {
    // An empty opening would match every instruction. Thrown while a static object is being built,
    // this ends the program at start-up.
    if (cue.value.empty()) throw std::logic_error("an answer cue needs a value");
    for (auto& e : entries())
        if (e.cue.field == cue.field && e.cue.value == cue.value)
            throw std::logic_error("two answers for one cue: " + cue.value);
    entries().push_back(Entry{std::move(cue), fn});
}

std::string analysis_answer(const TaskInput& in) {
    const json::object& p = in.params;
    // The values are positional and must follow the member order of AnswerRequest. The request
    // holds the task by reference, so it must not outlive it.
    AnswerRequest req{in, jstr(p, "system_prompt"), "", "", "", jstr(p, "business_scene"), jstr(p, "mode"), "",
                      product_of(in.reference, in.prompt)};
    if (auto* inner = jfind(p, "params")) req.kind = jstr(*inner, "analysisKind");
    // A system prompt of nothing but white space counts as missing, and the prompt takes its
    // place.
    req.instruction = left_trimmed(trim(req.system).empty() ? in.prompt : req.system);
    req.all = req.system + "\n" + in.prompt;
    if (in.test_markers) req.markers = req.all;

    if (in.task_type == "text_generation") return text_answer(req.facts);
    // Every structured answer passes through the test forms ("[[answer:fenced]]" and the like).
    if (AnswerFn fn = find_answer(req)) return apply_answer_form(req.markers, fn(req));
    return apply_answer_form(req.markers, general_answer(req));
}

}  // namespace cloud
