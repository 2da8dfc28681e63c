// The HTTP layer: routing, refusal shapes, CORS, auth levels, static files and media.
#include "support.hpp"

using namespace test;

TEST(Server, UnknownPathsAndMethodsAnswerJsonRefusals) {
    // Each test builds its own Service, so accounts, mails and files made in one test are not seen
    // by the next.
    Service s;
    auto r = s.get("/api/v1/no/such/thing");
    EXPECT_EQ(r.status, 404u);
    // as_object() throws when the body is JSON of another kind, so this line also demands that the
    // refusal is an object.
    EXPECT_TRUE(r.json().as_object().contains("detail"));
    // The login path exists but takes no DELETE, so the answer has to be 405; a router that
    // matched path and method together would give 404 here.
    auto m = s.call(http::verb::delete_, "/api/v1/auth/login");
    EXPECT_EQ(m.status, 405u);
    auto bad = s.call(http::verb::post, "/api/v1/auth/login", nullptr, "", {});
    EXPECT_EQ(bad.status, 400u);  // empty credentials
    // This goes through request, which takes the body as raw text, because a JSON value handed to
    // s.call could not carry malformed text.
    auto notjson = request(s.port(), http::verb::post, "/api/v1/auth/login", "{not json", {});
    EXPECT_EQ(notjson.status, 400u);
    EXPECT_EQ(str(notjson.json(), "detail"), "请求体不是有效的 JSON");
}

TEST(Server, CorsReflectsOnlyAllowedOrigins) {
    Service s;
    struct Case {
        const char* origin;
        bool allowed;
    } cases[] = {{"app://localhost", true},         {"http://127.0.0.1:5173", true}, {"http://localhost:3000", true},
                 {"http://localhost", true},         {"https://evil.example", false}, {"http://127.0.0.1.evil.com", false},
                 {"null", false},                    {"app://other", false}};
    for (auto& c : cases) {
        auto pre = request(s.port(), http::verb::options, "/api/v1/tasks/drawing", "",
                           {{"Origin", c.origin}, {"Access-Control-Request-Method", "POST"},
                            {"Access-Control-Request-Headers", "authorization,content-type"}});
        // A foreign origin gets 204 as well. What stops its page is the missing allow-origin
        // header checked next, since a browser gives up on the real request without it.
        EXPECT_EQ(pre.status, 204u) << c.origin;
        EXPECT_EQ(pre.header("access-control-allow-origin"), c.allowed ? c.origin : "") << c.origin;
        if (c.allowed) {
            // find is case-sensitive, so the answer has to spell the name "Authorization" although
            // the preflight asked for it in lower case.
            EXPECT_NE(pre.header("access-control-allow-headers").find("Authorization"), std::string::npos);
            EXPECT_NE(pre.header("access-control-allow-methods").find("PATCH"), std::string::npos);
        }
        // The browser checks the allow-origin header again on the real answer, so a correct
        // preflight alone would still leave the page unable to read it.
        auto get = request(s.port(), http::verb::get, "/api/v1/auth/captcha", "", {{"Origin", c.origin}});
        EXPECT_EQ(get.header("access-control-allow-origin"), c.allowed ? c.origin : "") << c.origin;
    }
    // Retry-After must be readable by the page.
    auto r = request(s.port(), http::verb::get, "/api/v1/auth/captcha", "", {{"Origin", "app://localhost"}});
    // Script on another origin sees just a short list of response headers by default; Retry-After
    // is not in it and has to be named here.
    EXPECT_NE(r.header("access-control-expose-headers").find("Retry-After"), std::string::npos);
}

// A page of another site may post a form or plain text with no preflight: the browser still names
// its origin, and nothing changes for it, whatever the content type.
TEST(Server, AStateChangeFromAForeignOriginIsRefusedWhateverItsContentType) {
    Service s;
    // The address belongs to a real account, so an accepted request has a mail to send and the
    // outbox count can show the effect.
    s.user("victim@example.com");
    // The count is read back from the service itself, which lets the loop check what a request did
    // and not just how it was answered.
    auto mails = [&] { return s.get("/__control/outbox").json().at("mails").as_array().size(); };
    const std::string body = R"({"email":"victim@example.com"})";
    struct Case {
        const char* origin;
        const char* type;
        unsigned status;
    } cases[] = {
        {"https://evil.example", "text/plain", 403},
        {"https://evil.example", "application/x-www-form-urlencoded", 403},
        {"https://evil.example", "multipart/form-data; boundary=x", 403},
        {"null", "text/plain", 403},
        {"http://127.0.0.1.evil.com", "application/json", 403},
        {"app://localhost", "text/plain", 200},
        {"http://127.0.0.1:5173", "application/json", 200},
        {"", "application/json", 200},  // not a browser
    };
    // This is the running total the outbox should show. The five refused rows leave it alone and
    // the three accepted ones raise it by one each, so it ends at 3.
    std::size_t sent = 0;
    for (auto& c : cases) {
        std::map<std::string, std::string> headers{{"Content-Type", c.type}};
        // An empty origin means that no Origin header is sent at all, which differs from sending
        // an empty one.
        if (*c.origin) headers["Origin"] = c.origin;
        auto r = request(s.port(), http::verb::post, "/api/v1/auth/forgot-password", body, headers);
        EXPECT_EQ(r.status, c.status) << c.origin << " " << c.type << ": " << r.body;
        if (r.status == 200) ++sent;
        // Comparing after every row pins a stray mail to the request that caused it: a 403 that
        // had still sent the mail would fail at its own row.
        EXPECT_EQ(mails(), sent) << c.origin << " " << c.type;
    }
    // Reads stay answered (without the CORS header a foreign page cannot read them anyway).
    EXPECT_EQ(request(s.port(), http::verb::get, "/api/v1/auth/captcha", "", {{"Origin", "https://evil.example"}}).status, 200u);
}

TEST(Server, AuthLevels) {
    Service s;
    auto user = s.user("u1@example.com");
    auto admin = s.admin();
    EXPECT_EQ(s.get("/api/v1/auth/me").status, 401u);
    // A token the service does not know is answered like a missing one: 401 means "sign in", while
    // 403 below means "signed in, but not permitted".
    EXPECT_EQ(s.get("/api/v1/auth/me", "not-a-token").status, 401u);
    EXPECT_EQ(s.get("/api/v1/auth/me", user).status, 200u);
    // Administrator paths refuse ordinary users with 403 {detail}.
    for (const char* path : {"/api/v1/admin/api-keys", "/api/v1/admin/task-types", "/api/v1/admin/points/stats",
                             "/api/v1/admin/announcements/admin-alerts", "/api/v1/tasks/admin/recent",
                             "/api/v1/admin/subscription-plans", "/api/v1/admin/function-entries"}) {
        auto r = s.get(path, user);
        EXPECT_EQ(r.status, 403u) << path;
        EXPECT_TRUE(r.json().as_object().contains("detail")) << path;
        // The same path has to work for the administrator. Without this, a route that refused
        // everybody would pass the 403 check above.
        EXPECT_EQ(s.get(path, admin).status, 200u) << path;
    }
    // These three posts change the whole system, and the test sends them as an ordinary user
    // alone, so nothing is restarted, cleared or cleaned up while the other checks run.
    EXPECT_EQ(s.post("/api/v1/system/restart/all", nullptr, user).status, 403u);
    EXPECT_EQ(s.post("/api/v1/system/clear/redis-cache", nullptr, user).status, 403u);
    EXPECT_EQ(s.post("/api/v1/tasks/admin/cleanup-all", nullptr, user).status, 403u);
    // The four paths every signed-in user calls stay open.
    for (const char* path : {"/api/v1/admin/models/system/init", "/api/v1/admin/models?is_active=true",
                             "/api/v1/admin/announcements/active", "/api/v1/system/status"})
        EXPECT_EQ(s.get(path, user).status, 200u) << path;
}

// This test configures and runs cloud::App itself instead of using Service, so that it can set
// web_root. It must therefore do its own stopping and cleaning up at the end.
TEST(Server, ServesWebRootWithRouteFallbackAndConfinement) {
    auto root = fresh_dir("web");
    fs::create_directories(root / "assets");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the server can be asked for it.
    std::ofstream(root / "index.html") << "<!doctype html><title>app</title>";
    std::ofstream(root / "assets" / "main.js") << "console.log(1)";
    // The file lies beside the web root, one level above it. "/../praven-secret.txt" would reach
    // it from the root, and the form that starts in "/assets/" needs two steps up.
    auto secret_file = root.parent_path() / "praven-secret.txt";
    std::ofstream(secret_file) << "secret";
    // The password is put into the environment before the App is built, so it is already there
    // whenever start-up reads it.
    setenv("PRAVEN_ADMIN_PASSWORD", kAdminPassword, 1);
    cloud::Config cfg;
    // Port 0 lets the system pick a free port, so parallel runs do not collide; start() returns
    // the port to connect to.
    cfg.port = 0;
    cfg.data_dir = fresh_dir("webdata");
    cfg.web_root = root;
    cfg.quiet = true;
    cloud::App app(cfg);
    auto port = app.start();
    auto js = request(port, http::verb::get, "/assets/main.js");
    EXPECT_EQ(js.status, 200u);
    EXPECT_EQ(js.body, "console.log(1)");
    EXPECT_NE(js.header("content-type").find("javascript"), std::string::npos);
    // This path shares the /media/ prefix with uploaded files, so the prefix alone must not decide
    // the answer. It has to fall through to index.html, as a page reload inside the app needs.
    auto media_route = request(port, http::verb::get, "/media/image-to-video");  // a page route, not a media file
    EXPECT_EQ(media_route.status, 200u);
    EXPECT_NE(media_route.body.find("<title>app</title>"), std::string::npos);
    // No such file exists under the root. The page is returned with 200 and not 404, because the
    // script in it resolves the route.
    auto route = request(port, http::verb::get, "/ecommerce/detail-page");
    EXPECT_EQ(route.status, 200u);
    EXPECT_NE(route.body.find("<title>app</title>"), std::string::npos);
    EXPECT_EQ(route.header("content-type"), "text/html; charset=utf-8");
    // The three forms are plain dots, percent-encoded dots and percent-encoded slashes. A check
    // made before decoding would catch the first and miss the others.
    for (const char* evil : {"/../praven-secret.txt", "/%2e%2e/praven-secret.txt", "/assets/..%2f..%2fpraven-secret.txt"}) {
        auto r = request(port, http::verb::get, evil);
        // The body is checked and not the status, because falling back to index.html with 200 is
        // as good as a refusal. The file name contains the word too, so an answer that repeated
        // the path would also fail.
        EXPECT_EQ(r.body.find("secret"), std::string::npos) << evil;
    }
    // The API stays JSON under the web root.
    EXPECT_EQ(request(port, http::verb::get, "/api/v1/nothing").status, 404u);
    // The server has to be stopped and waited for before its folders are removed, or it could
    // still be using files in data_dir.
    app.stop();
    app.wait();
    fs::remove_all(root);
    fs::remove_all(cfg.data_dir);
    // The file lies outside root, so removing root does not remove it.
    fs::remove(secret_file);
}

TEST(Server, UploadsAreStoredAndServedBackWithCors) {
    Service s;
    auto token = s.user("up@example.com");
    // A small PNG made by the service itself.
    std::string png = cloud::render_drawing({64, 48, "蓝色", "drawing", std::nullopt, false});
    auto up = s.post("/api/v1/materials/upload-base64",
                     json::object{{"data_url", "data:image/png;base64," + cloud::base64_encode(png)}}, token);
    ASSERT_EQ(up.status, 200u) << up.body;
    std::string url = str(up.json(), "url");
    // rfind with start 0 can match at the beginning alone, so this is a "starts with" test. It is
    // an ASSERT because the next line cuts the URL at "/media/".
    ASSERT_EQ(url.rfind("http://127.0.0.1:" + std::to_string(s.port()) + "/media/", 0), 0u) << url;
    auto path = url.substr(url.find("/media/"));
    auto got = request(s.port(), http::verb::get, path, "", {{"Origin", "app://localhost"}});
    EXPECT_EQ(got.status, 200u);
    // A PNG comes back byte for byte: it is not encoded again on upload, unlike the BMP in a later
    // test.
    EXPECT_EQ(got.body, png);
    EXPECT_EQ(got.header("content-type"), "image/png");
    // Both ends of a byte range are included, so 0-7 is eight bytes and matches substr(0, 8).
    auto part = request(s.port(), http::verb::get, path, "", {{"Range", "bytes=0-7"}});
    EXPECT_EQ(part.status, 206u);
    EXPECT_EQ(part.body, png.substr(0, 8));
    // Media answers are cached as immutable and shared by plain and CORS loads of one picture
    // (an <img>, then a canvas crop): every request gets the same CORS headers, with or without
    // an Origin, whole or in part.
    auto plain = request(s.port(), http::verb::get, path);
    for (auto* r : {&got, &plain, &part}) {
        EXPECT_NE(r->header("cache-control").find("immutable"), std::string::npos);
        EXPECT_EQ(r->header("access-control-allow-origin"), "*");
        EXPECT_NE(r->header("access-control-expose-headers").find("Content-Range"), std::string::npos);
        // A Vary header would make a cache keep separate copies by Origin. These answers are the
        // same for every origin, which is also why "*" fits, so one stored copy can serve all
        // loads.
        EXPECT_EQ(r->headers.count("vary"), 0u);
    }
    // Answers that do depend on the Origin say so even to a request without one.
    EXPECT_EQ(request(s.port(), http::verb::get, "/api/v1/auth/captcha").header("vary"), "Origin");

    auto alive = s.post("/api/v1/materials/check-cas", json::object{{"cos_url", url}}, token).json();
    EXPECT_TRUE(alive.at("alive").as_bool());
    // The name is 32 letters and an extension, on the right host and port, but this test never
    // uploaded it, so the answer has to come from looking for the file.
    auto gone_url = "http://127.0.0.1:" + std::to_string(s.port()) + "/media/" + std::string(32, 'a') + ".png";
    EXPECT_FALSE(s.post("/api/v1/materials/check-cas", json::object{{"cos_url", gone_url}}, token).json().at("alive").as_bool());

    // Only image, video or audio data URLs; no upload without a token.
    EXPECT_EQ(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", "data:text/html;base64,PGI+"}}, token).status, 400u);
    EXPECT_EQ(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", "not a data url"}}, token).status, 422u);
    EXPECT_EQ(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", "data:image/png;base64,AAAA"}}).status, 401u);
    // Media names are ours only: nothing else is reachable under /media/.
    EXPECT_EQ(request(s.port(), http::verb::get, "/media/../cloud.sqlite3").status, 404u);
    EXPECT_EQ(request(s.port(), http::verb::get, "/media/secret.key").status, 404u);
}

namespace {
// An uncompressed 24-bit BMP of one colour, as a paint program saves it.
std::string bmp(int w, int h) {
    // BMP numbers are little-endian, so the lowest byte goes first: le(out, 54, 4) appends 36 00
    // 00 00 in hexadecimal.
    auto le = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    // Each BMP row is padded to a multiple of four bytes. A width of 30 needs 90 bytes and gets
    // 92; a width of 7 needs 21 and gets 24.
    int stride = (w * 3 + 3) / 4 * 4;
    std::string out = "BM";
    // The file header is 14 bytes and the info header 40, so pixels start at 54. For 30 by 20 the
    // file size is 54 + 92 * 20 = 1894.
    le(out, 54 + stride * h, 4), le(out, 0, 4), le(out, 54, 4);
    // The info header holds its own size, width, height, one plane, 24 bits a pixel, no
    // compression and the size of the pixel data. A positive height means rows run from the bottom
    // up, which does not show in a picture of one colour.
    le(out, 40, 4), le(out, w, 4), le(out, h, 4), le(out, 1, 2), le(out, 24, 2), le(out, 0, 4), le(out, stride * h, 4);
    le(out, 2835, 4), le(out, 2835, 4), le(out, 0, 4), le(out, 0, 4);
    for (int y = 0; y < h; ++y) {
        // A BMP pixel is stored as blue, green, red, so these bytes are an orange with red at
        // 0xe0.
        for (int x = 0; x < w; ++x) out += std::string("\x20\x80\xe0", 3);
        // This adds the padding counted in stride: two bytes a row for width 30, three for width
        // 7. Without it the rows would shift and the sizes in the headers would be wrong.
        out += std::string(stride - w * 3, '\0');
    }
    return out;
}
}  // namespace

// The pages take any image file; one a browser or the renderer cannot read as sent is kept as a PNG.
TEST(Server, UploadsTakeEveryPictureTypeThePagesTake) {
    Service s;
    auto token = s.user("bmp@example.com");
    auto served = [&](const std::string& url) { return request(s.port(), http::verb::get, url.substr(url.find("/media/"))); };
    auto up = s.post("/api/v1/materials/upload-base64", json::object{{"data_url", "data:image/bmp;base64," + cloud::base64_encode(bmp(30, 20))}}, token);
    ASSERT_EQ(up.status, 200u) << up.body;
    auto got = served(str(up.json(), "url"));
    EXPECT_EQ(got.header("content-type"), "image/png");
    // Reading the size from the served bytes shows that the picture was really converted; a
    // changed content type over BMP bytes would not be enough.
    EXPECT_EQ(cloud::probe_image(got.body), (std::pair{30, 20}));

    // The second way to upload has three steps: ask for a URL, PUT the bytes to presigned_url,
    // then read them from final_url.
    auto signed_url = s.post("/api/v1/upload/presigned-url", json::object{{"content_type", "image/bmp"}}, token);
    ASSERT_EQ(signed_url.status, 200u) << signed_url.body;
    auto put_url = str(signed_url.json(), "presigned_url");
    // The PUT carries no token. The presigned URL alone has to admit it, and its query is kept
    // because the cut is made at "/api/" and runs to the end.
    auto put = request(s.port(), http::verb::put, put_url.substr(put_url.find("/api/")), bmp(7, 5), {{"Content-Type", "image/bmp"}});
    ASSERT_EQ(put.status, 200u) << put.body;
    // final_url was handed out before any bytes arrived, when just "image/bmp" was known, and it
    // must still lead to the converted PNG.
    auto put_got = served(str(signed_url.json(), "final_url"));
    EXPECT_EQ(put_got.header("content-type"), "image/png");
    EXPECT_EQ(cloud::probe_image(put_got.body), (std::pair{7, 5}));

    // What is not a picture of its type is still refused, and an SVG document is not a picture.
    for (const char* data_url : {"data:image/bmp;base64,Qk0AAAA=", "data:image/svg+xml;base64,PHN2Zy8+"})
        EXPECT_EQ(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", data_url}}, token).status, 400u) << data_url;
}

TEST(Server, LargeJsonBodiesAreAccepted) {
    Service s;
    auto token = s.user("big@example.com");
    // About 20 MB of inline data beside the prompt, as whole data URLs travel in submit bodies.
    std::string blob(20 * 1024 * 1024, 'A');
    auto r = s.post("/api/v1/tasks/drawing",
                    json::object{{"taskType", "drawing"}, {"prompt", "大请求"}, {"width", 64}, {"height", 64},
                                 {"image_data_urls", json::array{"data:image/png;base64," + blob}}},
                    token);
    // The message is cut to 200 characters to keep a failure readable.
    EXPECT_EQ(r.status, 200u) << r.body.substr(0, 200);
}

TEST(Server, ImageProxyServesOwnMediaAndRefusesInnerAddresses) {
    Service s;
    auto token = s.user("proxy@example.com");
    std::string png = cloud::render_drawing({32, 32, "绿色", "drawing", std::nullopt, false});
    auto url = str(s.post("/api/v1/materials/upload-base64",
                          json::object{{"data_url", "data:image/png;base64," + cloud::base64_encode(png)}}, token).json(), "url");
    auto own = request(s.port(), http::verb::get, "/api/v1/proxy/proxy-image?url=" + url, "",
                       {{"Origin", "app://localhost"}, {"Authorization", "Bearer " + token}});
    EXPECT_EQ(own.status, 200u);
    EXPECT_EQ(own.body, png);
    // The proxy answer names the asking origin, while the same picture fetched straight from
    // /media/ answers "*".
    EXPECT_EQ(own.header("access-control-allow-origin"), "app://localhost");
    struct Case {
        std::string url;
        unsigned status;
    } cases[] = {
        {"file:///etc/passwd", 400},
        {"ftp://example.com/a.png", 400},
        {"http://127.0.0.1:" + std::to_string(s.port()) + "/api/v1/auth/captcha", 403},  // ours, but not media
        {"http://127.0.0.1:47531/%2Fhome%2Fx.png", 403},
        {"http://localhost:22/", 403},
        {"http://10.1.2.3/a.png", 403},
        {"http://192.168.1.1/a.png", 403},
        {"http://169.254.169.254/latest/meta-data", 403},
        {"http://[::1]:8080/a.png", 403},
        {"http://[::ffff:127.0.0.1]/a.png", 403},
        {"http://0.0.0.0/a.png", 403},
    };
    for (auto& c : cases) {
        // Everything but unreserved characters is escaped, so the inner URL arrives as one
        // parameter. A "%2F" already in it is sent as "%252F" and is "%2F" again after one
        // decoding.
        auto target = "/api/v1/proxy/proxy-image-url?url=" + boost::urls::encode(c.url, boost::urls::unreserved_chars);
        EXPECT_EQ(s.get(target, token).status, c.status) << c.url;
    }
}

TEST(Server, PrivateAddressClassification) {
    for (const char* ip : {"127.0.0.1", "10.0.0.1", "172.16.5.4", "172.31.255.255", "192.168.0.1", "169.254.1.1", "100.64.0.1",
                           "0.0.0.0", "224.0.0.1", "255.255.255.255", "::1", "::", "fe80::1", "fd00::1", "ff02::1",
                           "::ffff:10.0.0.1", "64:ff9b::7f00:1", "not-an-ip"})
        EXPECT_TRUE(cloud::is_private_address(ip)) << ip;
    for (const char* ip : {"8.8.8.8", "1.1.1.1", "172.32.0.1", "100.128.0.1", "2606:4700::1111", "::ffff:8.8.8.8"})
        EXPECT_FALSE(cloud::is_private_address(ip)) << ip;
}

TEST(Server, PathAddressedFilesStayInsideTheSandbox) {
    Service s;
    auto token = s.user("files@example.com");
    // The account's folder is named after its numeric id, so the id is asked from the service and
    // not assumed.
    auto own = s.dir() / ("sandbox/user-" + std::to_string(num(s.get("/api/v1/auth/me", token).json().at("user"), "id")));
    std::string png = cloud::render_drawing({40, 30, "白色", "white_background", std::nullopt, true});
    auto save = s.post("/api/v1/proxy/save-image", json::object{{"root_path", "/home/seller/店铺A"}, {"category", "works"},
                                                                {"file_name", "a_edited.png"}, {"data", cloud::base64_encode(png)}}, token);
    ASSERT_EQ(save.status, 200u) << save.body;
    // The absolute root_path is taken as relative to the account's folder: "/home/seller/店铺A"
    // lands in own/home/seller/店铺A and not in the real /home.
    EXPECT_TRUE(fs::exists(own / "home/seller/店铺A/works/a_edited.png"));
    // %E5%BA%97%E9%93%BA is the UTF-8 form of 店铺. The name in three parts and the single path
    // below must lead to the same file.
    auto by_parts = s.get("/api/v1/proxy/read-image?root_path=%2Fhome%2Fseller%2F%E5%BA%97%E9%93%BAA&category=works&file_name=a_edited.png", token);
    EXPECT_EQ(by_parts.status, 200u);
    EXPECT_EQ(by_parts.body, png);
    auto by_path = s.get("/api/v1/proxy/read-image?path=%2Fhome%2Fseller%2F%E5%BA%97%E9%93%BAA%2Fworks%2Fa_edited.png", token);
    EXPECT_EQ(by_path.body, png);
    auto meta = s.post("/api/v1/proxy/read-png-metadata", json::object{{"root_path", "/home/seller/店铺A"}, {"category", "works"},
                                                                      {"file_name", "a_edited.png"}}, token);
    EXPECT_EQ(meta.status, 200u);
    EXPECT_TRUE(meta.json().at("data").is_object());
    EXPECT_EQ(s.post("/api/v1/proxy/save-text-file", json::object{{"root_path", "/shop"}, {"category", "analysis"},
                                                                   {"file_name", "analysis_20240101_1200.md"}, {"content", "# 报告"}}, token).status, 200u);
    EXPECT_TRUE(fs::exists(own / "shop/analysis/analysis_20240101_1200.md"));
    // The replies are made while the array is filled, in the order written, so all the requests
    // have been sent before the first status is compared.
    struct Case {
        const char* what;
        Reply r;
        unsigned status;
    } cases[] = {
        {"text outside analysis", s.post("/api/v1/proxy/save-text-file", json::object{{"root_path", "/shop"}, {"category", "works"}, {"file_name", "x.md"}, {"content", "x"}}, token), 400},
        {"name with a slash", s.post("/api/v1/proxy/save-text-file", json::object{{"root_path", "/shop"}, {"category", "analysis"}, {"file_name", "../x.md"}, {"content", "x"}}, token), 400},
        {"dot-dot root", s.post("/api/v1/proxy/save-image", json::object{{"root_path", "/shop/../../.."}, {"category", "works"}, {"file_name", "x.png"}, {"data", cloud::base64_encode(png)}}, token), 400},
        {"not an image", s.post("/api/v1/proxy/save-image", json::object{{"root_path", "/shop"}, {"category", "works"}, {"file_name", "x.png"}, {"data", cloud::base64_encode("hello")}}, token), 400},
        {"system file", s.get("/api/v1/proxy/read-image?path=%2Fetc%2Fpasswd", token), 404},
        {"dot-dot path", s.get("/api/v1/proxy/read-image?path=..%2F..%2Fcloud.sqlite3", token), 404},
        {"delete outside", s.post("/api/v1/media/delete-file", json::object{{"file_path", "/etc/passwd"}}, token), 404},
    };
    for (auto& c : cases) EXPECT_EQ(c.r.status, c.status) << c.what;
    // From own, two steps up lead to this very database file. That it exists shows the 404 for
    // "../../cloud.sqlite3" was a refusal and not a missing file.
    EXPECT_TRUE(fs::exists(s.dir() / "cloud.sqlite3"));
    EXPECT_EQ(s.post("/api/v1/media/delete-file", json::object{{"file_path", "/home/seller/店铺A/works/a_edited.png"}}, token).status, 200u);
    EXPECT_FALSE(fs::exists(own / "home/seller/店铺A/works/a_edited.png"));
    auto compose = s.post("/api/v1/media/compose-final-video", json::object{{"root_path", "/shop"}, {"shots", json::array()}}, token);
    // Composing a video is answered as not implemented, with a text in detail that a page can
    // show.
    EXPECT_EQ(compose.status, 501u);
    EXPECT_TRUE(compose.json().at("detail").is_string());
}

// Browser mode keeps each account's files apart, and no proxy route answers without a sign-in.
TEST(Server, PathAddressedFilesBelongToTheirAccount) {
    Service s;
    auto alice = s.user("alice-files@example.com");
    auto bob = s.user("bob-files@example.com");
    std::string png = cloud::render_drawing({40, 30, "红色", "drawing", std::nullopt, false});
    // where names the file without its content, so the same object serves the metadata request,
    // and a copy with data added serves the save.
    const json::object where{{"root_path", "/home/seller/店铺A"}, {"category", "works"}, {"file_name", "a.png"}};
    auto with_data = where;
    with_data["data"] = cloud::base64_encode(png);
    ASSERT_EQ(s.post("/api/v1/proxy/save-image", with_data, alice).status, 200u);
    const std::string read = "/api/v1/proxy/read-image?path=%2Fhome%2Fseller%2F%E5%BA%97%E9%93%BAA%2Fworks%2Fa.png";
    // This has to hold first: if alice could not read the file, the 404s for bob would prove
    // nothing.
    ASSERT_EQ(s.get(read, alice).body, png);

    // Another account naming the same path finds nothing of hers, and cannot delete it.
    EXPECT_EQ(s.get(read, bob).status, 404u);
    EXPECT_EQ(s.post("/api/v1/proxy/read-png-metadata", where, bob).status, 404u);
    EXPECT_EQ(s.post("/api/v1/media/delete-file", json::object{{"file_path", "/home/seller/店铺A/works/a.png"}}, bob).status, 404u);
    // Its own save of that path leaves hers as it was.
    auto bobs = with_data;
    // Bob's picture differs in size and colour, so if both accounts shared one file, alice's bytes
    // would change and the comparison below would fail.
    bobs["data"] = cloud::base64_encode(cloud::render_drawing({20, 20, "蓝色", "drawing", std::nullopt, false}));
    ASSERT_EQ(s.post("/api/v1/proxy/save-image", bobs, bob).status, 200u);
    EXPECT_EQ(s.get(read, alice).body, png);

    // Without a token every verb is refused, reading included.
    auto url = str(s.post("/api/v1/materials/upload-base64", json::object{{"data_url", "data:image/png;base64," + cloud::base64_encode(png)}},
                          alice).json(), "url");
    struct Case {
        const char* what;
        Reply r;
    } cases[] = {
        {"read-image", s.get(read)},
        {"read-png-metadata", s.post("/api/v1/proxy/read-png-metadata", where)},
        {"save-image", s.post("/api/v1/proxy/save-image", with_data)},
        {"save-text-file", s.post("/api/v1/proxy/save-text-file", json::object{{"root_path", "/shop"}, {"category", "analysis"},
                                                                               {"file_name", "r.md"}, {"content", "x"}})},
        {"delete-file", s.post("/api/v1/media/delete-file", json::object{{"file_path", "/home/seller/店铺A/works/a.png"}})},
        {"proxy-image", s.get("/api/v1/proxy/proxy-image?url=" + url)},
        {"proxy-image-url", s.get("/api/v1/proxy/proxy-image-url?url=" + url)},
    };
    for (auto& c : cases) EXPECT_EQ(c.r.status, 401u) << c.what;
    // The last read shows that the refused save and delete had no effect on the file, whatever
    // status they returned.
    EXPECT_EQ(s.get(read, alice).body, png);
}

TEST(Server, RefusesForeignHostNames) {
    Service s;
    // The port in Host is not compared with the one the service listens on, and letter case does
    // not count, as host names ignore it.
    for (const char* host : {"127.0.0.1", "localhost:47600", "127.0.0.1:1234", "LOCALHOST", "[::1]:80"})
        EXPECT_EQ(request(s.port(), http::verb::get, "/api/v1/auth/captcha", "", {{"Host", host}}).status, 200u) << host;
    // A name rebound to 127.0.0.1 by some web site gets nothing.
    for (const char* host : {"evil.example:47600", "127.0.0.1.evil.example", "localhost.evil"})
        EXPECT_EQ(request(s.port(), http::verb::get, "/api/v1/auth/captcha", "", {{"Host", host}}).status, 403u) << host;
}
