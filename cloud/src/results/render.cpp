/*
 * Draws pictures in memory with Cairo and Pango, and measures, decodes and converts image bytes
 * with libvips. The drawing functions paint onto an ARGB surface layer by layer, bring foreign
 * images in through decode_fit, and finish with surface_png, which turns the surface into PNG
 * bytes. Colours and patterns are derived from the prompt, text or seed, so equal input gives an
 * equal design. libvips is set up on first use, and text drawing is serialised by one mutex. Image
 * bytes that cannot be opened answer null or an empty optional, while a failed canvas or PNG
 * encoding throws.
 */
#include "results/render.hpp"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <vips/vips.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "service/util.hpp"

namespace cloud {

namespace {

// Must run before any other libvips call. If the setup throws, call_once does not count it as
// done, so the next caller tries again.
void init_vips() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("praven-cloud") != 0) throw std::runtime_error("libvips could not be initialised");
        // One worker thread per libvips operation, and no cache of finished operations, so results
        // of earlier images are not kept in memory.
        vips_concurrency_set(1);
        vips_cache_set_max(0);
    });
}

// Owns a surface for the length of a scope, including when drawing throws. Pass the raw pointer on
// instead of copying the struct, since each copy would destroy the same surface.
struct Surface {
    cairo_surface_t* s;
    explicit Surface(int w, int h) : s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cairo surface failed");
    }
    ~Surface() { cairo_surface_destroy(s); }
};

struct Context {
    cairo_t* cr;
    explicit Context(cairo_surface_t* s) : cr(cairo_create(s)) {}
    ~Context() { cairo_destroy(cr); }
};

// Cairo delivers the PNG in several pieces; closure is the string from surface_png that gathers
// them.
cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

std::string surface_png(cairo_surface_t* s) {
    // Finishes pending drawing so the pixels are complete even while a context on this surface is
    // still open.
    cairo_surface_flush(s);
    std::string out;
    if (cairo_surface_write_to_png_stream(s, append_png, &out) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("png encoding failed");
    return out;
}

// Decodes image bytes with libvips and scales them to fit inside max_w x max_h; answers a cairo surface.
cairo_surface_t* decode_fit(const std::string& bytes, int max_w, int max_h) {
    init_vips();
    VipsImage* in = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    if (!in) {
        vips_error_clear();
        return nullptr;
    }
    VipsImage* thumb = nullptr;
    VipsImage* srgb = nullptr;
    VipsImage* alpha = nullptr;
    VipsImage* u8 = nullptr;
    cairo_surface_t* result = nullptr;
    // The loop body runs once; it exists so that each failing step can break to the shared cleanup
    // below with result still null.
    do {
        if (vips_thumbnail_image(in, &thumb, std::max(1, max_w), "height", std::max(1, max_h), nullptr)) break;
        if (vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr)) break;
        // The pixel loop needs four bands, so plain RGB gets an opaque alpha band.
        if (srgb->Bands == 3) {
            if (vips_bandjoin_const1(srgb, &alpha, 255.0, nullptr)) break;
        } else {
            alpha = srgb;
            // alpha and srgb now name the same image. The extra reference lets the cleanup release
            // both without freeing it twice.
            g_object_ref(alpha);
        }
        // Guarantees one byte per band, which the pixel loop below depends on.
        if (vips_cast_uchar(alpha, &u8, nullptr)) break;
        if (u8->Bands != 4) break;
        std::size_t size = 0;
        auto* px = static_cast<unsigned char*>(vips_image_write_to_memory(u8, &size));
        if (!px) break;
        int w = u8->Xsize, h = u8->Ysize;
        result = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        auto* dst = cairo_image_surface_get_data(result);
        int stride = cairo_image_surface_get_stride(result);
        for (int yy = 0; yy < h; ++yy) {
            // Cairo rows are stride bytes apart, which may be more than w * 4, whereas the libvips
            // buffer is tightly packed. The two offsets are therefore computed differently.
            auto* row = reinterpret_cast<std::uint32_t*>(dst + yy * stride);
            for (int xx = 0; xx < w; ++xx) {
                const unsigned char* p = px + (static_cast<std::size_t>(yy) * w + xx) * 4;
                unsigned a = p[3];
                // Cairo's ARGB32 expects colours already multiplied by alpha. A red of 200 at
                // alpha 128 is stored as 200 * 128 / 255 = 100.
                unsigned r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
                row[xx] = (a << 24) | (r << 16) | (g << 8) | b;
            }
        }
        // The pixels were written behind Cairo's back, so it has to be told before the surface is
        // used as a source.
        cairo_surface_mark_dirty(result);
        g_free(px);
    } while (false);
    for (VipsImage* i : {u8, alpha, srgb, thumb, in})
        if (i) g_object_unref(i);
    // libvips collects error messages in a shared buffer until it is cleared.
    vips_error_clear();
    return result;
}

std::mutex& text_mutex() {
    static std::mutex m;
    return m;
}

// Draws centred text in a column of the given width whose top left corner is x, y, with px as the
// font size in pixels. The mutex is held for the whole call, so only one thread at a time lays out
// or draws text.
void draw_text(cairo_t* cr, const std::string& text, double x, double y, double width, double px, bool bold,
               double r, double g, double b, int lines = 1) {
    std::lock_guard lock(text_mutex());
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* desc = pango_font_description_from_string(bold ? "WenQuanYi Zen Hei Bold" : "WenQuanYi Zen Hei");
    pango_font_description_set_absolute_size(desc, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    // Breaks between words where possible and inside a word when it alone is too wide for the
    // column.
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    // A negative height counts lines instead of units: -2 allows two lines, and the ellipsis
    // setting below shortens what does not fit.
    pango_layout_set_height(layout, -lines);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_save(cr);
    // The shadow goes first so that the text covers it. It is shifted by 6% of the font size,
    // which is 3 pixels at size 50.
    cairo_move_to(cr, x + px * 0.06, y + px * 0.06);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    pango_cairo_show_layout(cr, layout);
    cairo_move_to(cr, x, y);
    cairo_set_source_rgb(cr, r, g, b);
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// Unlike std::hash, which may differ between runs, this gives the same number for the same bytes
// each time, so a prompt keeps its colour and pattern.
std::uint64_t fnv1a(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;
    // Reading the bytes as unsigned keeps those above 127, as in Chinese text, from being
    // sign-extended into the hash.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// Expects h from 0 up to but not including 360, and s and v from 0 to 1. For (120, 0.55, 0.80), c
// is 0.44, x is 0 and m is 0.36, which gives the green (0.36, 0.80, 0.36).
Rgb hsv(double h, double s, double v) {
    double c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.0, 2) - 1)), m = v - c;
    double r = 0, g = 0, b = 0;
    if (h < 60) r = c, g = x;
    else if (h < 120) r = x, g = c;
    else if (h < 180) g = c, b = x;
    else if (h < 240) g = x, b = c;
    else if (h < 300) r = x, b = c;
    else r = c, b = x;
    return {r + m, g + m, b + m};
}

// The words a sampler may call the picture; only the first words of a prompt are drawn.
std::string first_words(const std::string& prompt) {
    std::string t;
    bool space = false;
    for (char c : prompt) {
        if (c == '\n' || c == '\r' || c == '\t' || c == ' ') {
            // Whitespace is only remembered here and written once another character follows. Runs
            // shrink to one space, and leading and trailing ones vanish: " red \n cup " becomes
            // "red cup".
            space = !t.empty();
            continue;
        }
        if (space) t += ' ';
        space = false;
        t += c;
    }
    std::string head = utf8_prefix(t, 28);
    // The ellipsis is added only when something was cut off.
    return head.size() < t.size() ? head + "…" : head;
}

}  // namespace

// The colour word nearest the start of the prompt wins: "blue cup on red table" finds blue at 0
// and red at 12, so the answer is blue. Without a colour word the hue comes from the prompt's
// hash.
Rgb prompt_colour(const std::string& prompt) {
    struct Word {
        const char* word;
        Rgb rgb;
    };
    static const Word words[] = {
        {"红", {0.86, 0.20, 0.18}},  {"red", {0.86, 0.20, 0.18}},    {"橙", {0.95, 0.55, 0.15}},
        {"orange", {0.95, 0.55, 0.15}}, {"黄", {0.96, 0.80, 0.20}}, {"yellow", {0.96, 0.80, 0.20}},
        {"绿", {0.22, 0.66, 0.33}},  {"green", {0.22, 0.66, 0.33}},  {"青", {0.10, 0.65, 0.65}},
        {"cyan", {0.10, 0.65, 0.65}}, {"蓝", {0.16, 0.40, 0.85}},   {"blue", {0.16, 0.40, 0.85}},
        {"紫", {0.55, 0.30, 0.75}},  {"purple", {0.55, 0.30, 0.75}}, {"粉", {0.95, 0.55, 0.70}},
        {"pink", {0.95, 0.55, 0.70}}, {"黑", {0.12, 0.12, 0.14}},   {"black", {0.12, 0.12, 0.14}},
        {"白", {0.96, 0.96, 0.96}},  {"white", {0.96, 0.96, 0.96}}, {"灰", {0.55, 0.56, 0.58}},
        {"gray", {0.55, 0.56, 0.58}}, {"grey", {0.55, 0.56, 0.58}}, {"棕", {0.50, 0.33, 0.20}},
        {"brown", {0.50, 0.33, 0.20}}, {"金", {0.83, 0.69, 0.22}},  {"gold", {0.83, 0.69, 0.22}},
        {"银", {0.75, 0.76, 0.78}},  {"silver", {0.75, 0.76, 0.78}},
    };
    std::string low = lower(prompt);
    std::size_t best = std::string::npos;
    Rgb found{};
    for (auto& w : words) {
        auto pos = low.find(w.word);
        // A missing word gives npos, the largest possible value, so it can never beat the current
        // best.
        if (pos < best) {
            best = pos;
            found = w.rgb;
        }
    }
    if (best != std::string::npos) return found;
    auto h = fnv1a(prompt);
    return hsv(static_cast<double>(h % 360), 0.55, 0.80);
}

// Paints from back to front: gradient, backdrop, then either the placed reference alone or the
// pattern, the centre box and two lines of labelling. Later layers cover earlier ones, so the
// order of the blocks is part of the design.
std::string render_drawing(const DrawSpec& spec) {
    int w = spec.width, h = spec.height;
    Surface surface(w, h);
    Context ctx(surface.s);
    cairo_t* cr = ctx.cr;
    Rgb c = spec.white_background ? Rgb{1, 1, 1} : prompt_colour(spec.prompt);
    cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, 0, h);
    cairo_pattern_add_color_stop_rgb(grad, 0, c.r, c.g, c.b);
    // The gradient darkens towards the bottom, to 55% of the colour, or just to 97% on white so
    // that it still reads as white.
    double k = spec.white_background ? 0.97 : 0.55;
    cairo_pattern_add_color_stop_rgb(grad, 1, c.r * k, c.g * k, c.b * k);
    cairo_set_source(cr, grad);
    cairo_paint(cr);
    cairo_pattern_destroy(grad);

    if (spec.backdrop)
        if (cairo_surface_t* back = decode_fit(*spec.backdrop, w, h)) {
            int bw = cairo_image_surface_get_width(back), bh = cairo_image_surface_get_height(back);
            // Centres the backdrop. A 1000×500 image on a 1000×1000 canvas starts at y = 250, and
            // the gradient stays visible above and below it.
            cairo_set_source_surface(cr, back, (w - bw) / 2.0, (h - bh) / 2.0);
            cairo_paint(cr);
            cairo_surface_destroy(back);
        }

    // With a placement, the reference goes exactly at that corner and the picture is finished,
    // without caption or label. If it cannot be decoded, drawing continues with the normal layout.
    if (spec.placed && spec.reference) {
        auto [x, y, pw, ph] = *spec.placed;
        if (cairo_surface_t* src = decode_fit(*spec.reference, std::max(1, pw), std::max(1, ph))) {
            cairo_set_source_surface(cr, src, x, y);
            cairo_paint(cr);
            cairo_surface_destroy(src);
            return surface_png(surface.s);
        }
    }

    double unit = std::min(w, h);
    if (!spec.white_background && !spec.backdrop) {
        // A soft pattern derived from the prompt, so different prompts differ at a glance.
        auto seed = fnv1a(spec.prompt + "|" + spec.task_type);
        cairo_set_line_width(cr, unit * 0.015);
        for (int i = 0; i < 6; ++i) {
            // Each circle reads its position and radius from other bits of the seed. The largest
            // shift is 38, within the 64 bits, and the radius runs from 8% to just under 33% of
            // the shorter side.
            double cx = static_cast<double>((seed >> (i * 5)) % 1000) / 1000.0 * w;
            double cy = static_cast<double>((seed >> (i * 7 + 3)) % 1000) / 1000.0 * h;
            double rad = unit * (0.08 + static_cast<double>((seed >> (i * 3)) % 100) / 400.0);
            cairo_arc(cr, cx, cy, rad, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.10);
            cairo_fill(cr);
        }
    }

    // On a 1000×1000 canvas the box is 780×620 at (110, 80) and ends at y = 700, which leaves room
    // for the caption at 740 and the label at 920.
    double box_w = w * 0.78, box_h = h * 0.62;
    double box_x = (w - box_w) / 2, box_y = h * 0.08;
    cairo_surface_t* ref = spec.reference ? decode_fit(*spec.reference, static_cast<int>(box_w), static_cast<int>(box_h))
                                          : nullptr;
    if (ref) {
        int rw = cairo_image_surface_get_width(ref), rh = cairo_image_surface_get_height(ref);
        double rx = box_x + (box_w - rw) / 2, ry = box_y + (box_h - rh) / 2;
        // A shadow of the reference's size, shifted by 1% of the shorter side. It must be painted
        // before the image.
        cairo_set_source_rgba(cr, 0, 0, 0, 0.18);
        cairo_rectangle(cr, rx + unit * 0.01, ry + unit * 0.01, rw, rh);
        cairo_fill(cr);
        cairo_set_source_surface(cr, ref, rx, ry);
        cairo_paint(cr);
        cairo_surface_destroy(ref);
    } else {
        double r = unit * 0.04;
        // Without a reference, a rounded panel takes its place. The new sub-path keeps Cairo from
        // joining an earlier point to the first arc; the straight edges come from the arcs being
        // connected.
        cairo_new_sub_path(cr);
        cairo_arc(cr, box_x + box_w - r, box_y + r, r, -M_PI / 2, 0);
        cairo_arc(cr, box_x + box_w - r, box_y + box_h - r, r, 0, M_PI / 2);
        cairo_arc(cr, box_x + r, box_y + box_h - r, r, M_PI / 2, M_PI);
        cairo_arc(cr, box_x + r, box_y + r, r, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
        cairo_set_source_rgba(cr, 1, 1, 1, spec.white_background ? 0.0 : 0.22);
        // Keeps the path so the stroke below can outline the same shape.
        cairo_fill_preserve(cr);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.15);
        cairo_set_line_width(cr, unit * 0.006);
        cairo_stroke(cr);
    }

    // Nearly black text on white, white text on a coloured ground.
    double dark = spec.white_background ? 0.15 : 1.0;
    double px = std::max(10.0, unit / 16);
    // The caption is used in full if there is one; otherwise the shortened prompt, or the task
    // type when the prompt is empty. It may take two lines.
    draw_text(cr, !spec.caption.empty() ? spec.caption : first_words(spec.prompt.empty() ? spec.task_type : spec.prompt), w * 0.05, h * 0.74, w * 0.9, px, true,
              dark, dark, dark, 2);
    std::string label = spec.task_type + " · " + std::to_string(w) + "×" + std::to_string(h);
    draw_text(cr, label, w * 0.05, h * 0.92, w * 0.9, std::max(8.0, unit / 36), false, dark, dark, dark);
    return surface_png(surface.s);
}

// Makes a background with a darkened square hole at x, y and the matching 50×50 piece. For the
// hole to lie fully inside the picture, x must be within 0 to 270 and y within 0 to 110. The same
// seed gives the same background.
CaptchaImages render_captcha(int x, int y, std::uint32_t seed) {
    constexpr int W = 320, H = 160, P = 50;
    Surface bg(W, H);
    {
        Context ctx(bg.s);
        cairo_t* cr = ctx.cr;
        // The two hues use different parts of the seed: 100000 gives 280 from the remainder and
        // 277 from the quotient.
        Rgb a = hsv(seed % 360, 0.45, 0.85), b = hsv((seed / 360) % 360, 0.55, 0.55);
        cairo_pattern_t* grad = cairo_pattern_create_linear(0, 0, W, H);
        cairo_pattern_add_color_stop_rgb(grad, 0, a.r, a.g, a.b);
        cairo_pattern_add_color_stop_rgb(grad, 1, b.r, b.g, b.b);
        cairo_set_source(cr, grad);
        cairo_paint(cr);
        cairo_pattern_destroy(grad);
        std::uint32_t s = seed | 1;
        for (int i = 0; i < 18; ++i) {
            // Steps a linear congruential generator whose 32-bit wrap-around is intended. Each
            // circle takes three steps, for x, y and radius, so changing their number or order
            // changes every picture.
            s = s * 1664525u + 1013904223u;
            double cx = s % W;
            s = s * 1664525u + 1013904223u;
            double cy = s % H;
            s = s * 1664525u + 1013904223u;
            double r = 6 + s % 26;
            Rgb c = hsv(s % 360, 0.6, 0.9);
            cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, 0.55);
            cairo_fill(cr);
        }
    }
    Surface piece(P, P);
    {
        Context ctx(piece.s);
        // The negative offset moves background pixel (x, y) to the piece's corner. The piece must
        // be cut before the hole is darkened, or it would carry the shading.
        cairo_set_source_surface(ctx.cr, bg.s, -x, -y);
        cairo_paint(ctx.cr);
        // A 2-pixel line centred one pixel inside the edge covers the outermost two pixels and is
        // not clipped.
        cairo_rectangle(ctx.cr, 1, 1, P - 2, P - 2);
        cairo_set_source_rgba(ctx.cr, 1, 1, 1, 0.95);
        cairo_set_line_width(ctx.cr, 2);
        cairo_stroke(ctx.cr);
    }
    {
        Context ctx(bg.s);
        cairo_rectangle(ctx.cr, x, y, P, P);
        cairo_set_source_rgba(ctx.cr, 0, 0, 0, 0.45);
        cairo_fill_preserve(ctx.cr);
        cairo_set_source_rgba(ctx.cr, 1, 1, 1, 0.8);
        cairo_set_line_width(ctx.cr, 2);
        cairo_stroke(ctx.cr);
    }
    return {surface_png(bg.s), surface_png(piece.s)};
}

// Only looks like a QR code: the cells come from hashes of the text, not from QR encoding, so a
// scanner cannot read the text back.
std::string render_qr_placeholder(const std::string& text, int size) {
    constexpr int N = 29;
    Surface surface(size, size);
    Context ctx(surface.s);
    cairo_t* cr = ctx.cr;
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // At size 290 the margin is 17.4 and a cell is (290 - 34.8) / 29 = 8.8 pixels wide.
    double margin = size * 0.06, cell = (size - 2 * margin) / N;
    // Four digests of 64 hex digits give 1024 bits, enough for the 29 * 29 = 841 cells without
    // repeating.
    std::string bits = sha256_hex(text) + sha256_hex(text + "#") + sha256_hex(text + "##") + sha256_hex(text + "###");
    // Eight cells, not seven, so that a blank strip separates each corner square from the pattern.
    // The loop mirrors the coordinates to test the other two corners.
    auto finder = [&](int cx, int cy) { return cx < 8 && cy < 8; };
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int yy = 0; yy < N; ++yy)
        for (int xx = 0; xx < N; ++xx) {
            bool in_finder = finder(xx, yy) || finder(N - 1 - xx, yy) || finder(xx, N - 1 - yy);
            if (in_finder) continue;
            int i = yy * N + xx;
            // Each hex digit decides four cells, lowest bit first. Cell 10 uses digit 2 and bit 2;
            // a "c" there is binary 1100, so the cell is black.
            int nibble = std::stoi(std::string(1, bits[(i / 4) % bits.size()]), nullptr, 16);
            if ((nibble >> (i % 4)) & 1) {
                cairo_rectangle(cr, margin + xx * cell, margin + yy * cell, cell, cell);
            }
        }
    // The cells were gathered in one path and are filled together here, before the corner squares
    // are drawn.
    cairo_fill(cr);
    // Black 7, white 5 and black 3 cells wide, painted over one another to form the ring and its
    // core.
    auto square = [&](int cx, int cy) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, margin + cx * cell, margin + cy * cell, 7 * cell, 7 * cell);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, margin + (cx + 1) * cell, margin + (cy + 1) * cell, 5 * cell, 5 * cell);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, margin + (cx + 2) * cell, margin + (cy + 2) * cell, 3 * cell, 3 * cell);
        cairo_fill(cr);
    };
    square(0, 0);
    square(N - 7, 0);
    square(0, N - 7);
    return surface_png(surface.s);
}

// Answers width and height, or nothing if libvips does not recognise the data. Opening reads the
// header and leaves the pixels undecoded, which keeps the call cheap.
std::optional<std::pair<int, int>> probe_image(const std::string& bytes) {
    init_vips();
    VipsImage* in = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    if (!in) {
        vips_error_clear();
        return std::nullopt;
    }
    std::pair<int, int> wh{in->Xsize, in->Ysize};
    g_object_unref(in);
    return wh;
}

std::optional<std::string> to_png(const std::string& bytes) {
    auto wh = probe_image(bytes);
    if (!wh) return std::nullopt;
    // The image's own size is the box, so decoding does not shrink it.
    cairo_surface_t* s = decode_fit(bytes, wh->first, wh->second);
    if (!s) return std::nullopt;
    std::string out = surface_png(s);
    cairo_surface_destroy(s);
    return out;
}

std::optional<std::string> convert_image(const std::string& bytes, const std::string& format, int quality, int width,
                                         int height) {
    init_vips();
    VipsImage* in = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr);
    if (!in) {
        vips_error_clear();
        return std::nullopt;
    }
    VipsImage* img = in;
    VipsImage* sized = nullptr;
    if (width > 0 && height > 0) {
        // The forced size ignores the aspect ratio: 400×200 with a target of 100×100 is squeezed
        // to exactly 100×100. Unless both dimensions are positive, the original size is kept.
        if (vips_thumbnail_image(in, &sized, width, "height", height, "size", VIPS_SIZE_FORCE, nullptr) == 0) img = sized;
    }
    void* buf = nullptr;
    std::size_t len = 0;
    // Stays -1 for a format other than png, jpg or webp, so an unknown name gives an empty result.
    // The quality setting does not affect png.
    int rc = -1;
    if (format == "png") rc = vips_pngsave_buffer(img, &buf, &len, nullptr);
    else if (format == "jpg") rc = vips_jpegsave_buffer(img, &buf, &len, "Q", quality, nullptr);
    else if (format == "webp") rc = vips_webpsave_buffer(img, &buf, &len, "Q", quality, nullptr);
    std::optional<std::string> out;
    // Copied before g_free releases the encoder's buffer. The images are released after saving,
    // because libvips computes their pixels while it writes.
    if (rc == 0) out = std::string(static_cast<char*>(buf), len);
    g_free(buf);
    if (sized) g_object_unref(sized);
    g_object_unref(in);
    vips_error_clear();
    return out;
}

}  // namespace cloud
