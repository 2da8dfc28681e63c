#pragma once
// Deterministic PNG pictures: drawing results, keyframes, captcha puzzles and payment QR placeholders.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace cloud {

struct DrawSpec {
    int width = 1024;
    int height = 1024;
    std::string prompt;
    std::string task_type;
    std::optional<std::string> reference;  // image bytes to fit in
    bool white_background = false;
    std::string caption;  // drawn large in place of the prompt's first words (a set's screen label)
    // x, y, width, height: the reference drawn exactly there over the plain ground, nothing else
    // (an extended picture keeps its source where the extension put it).
    std::optional<std::array<int, 4>> placed;
    // Drawn over the whole ground first, the reference then fitted in front of it (a replaced
    // detail page shows its template behind the product).
    std::optional<std::string> backdrop;
};

// A PNG of exactly width x height; the same spec gives the same bytes.
std::string render_drawing(const DrawSpec& spec);

struct CaptchaImages {
    std::string background;  // 320 x 160 PNG
    std::string slider;      // 50 x 50 PNG
};
CaptchaImages render_captcha(int x, int y, std::uint32_t seed);

// A square PNG pattern standing in for a payment QR code of the given text.
std::string render_qr_placeholder(const std::string& text, int size);

// Width and height of encoded image bytes; nullopt when they do not decode.
std::optional<std::pair<int, int>> probe_image(const std::string& bytes);
// Re-encodes image bytes as PNG (nullopt when they do not decode).
std::optional<std::string> to_png(const std::string& bytes);

// Re-encodes image bytes as "png", "jpg" or "webp" (quality 1-100), optionally resized to exactly
// width x height; nullopt when the bytes do not decode.
std::optional<std::string> convert_image(const std::string& bytes, const std::string& format, int quality, int width,
                                         int height);

// The colour a prompt names (first colour word), else one derived from the prompt.
struct Rgb {
    double r, g, b;
};
Rgb prompt_colour(const std::string& prompt);

}  // namespace cloud
