#pragma once
// Test forms of structured answers: a caller that writes "[[answer:<form>]]" into its prompt gets
// the answer in one of the shapes real models produce (prose around the object, a code fence, a
// thinking block, a stray brace, a cut-off text, no object at all), so the pages' readers can be
// driven through them end to end.
#include <string>

namespace cloud {

// The answer in the form the request text names; unchanged when it names none.
// Forms: prose, fenced, think, stray-brace, truncate:N (cut inside the N-th direction or page), raw.
std::string apply_answer_form(const std::string& request_text, const std::string& answer);

}  // namespace cloud
