/*
 * Runs tables of file names through two lookups and compares the MIME types they return.
 * image_type and served_type agree on names such as x.bmp but part on a name without an extension:
 * the first falls back to image/png, the second to application/octet-stream.
 */
#include "common/mime.h"

#include <gtest/gtest.h>

namespace fv::mime {
namespace {

// An empty extension is not a missing one: "x." gets application/octet-stream, while
// "assets/noext" gets image/png. Only the last component counts, so "dir.jpg/noext" is also
// image/png and not image/jpeg.
TEST(MimeType, a_data_url_claims_an_image_type_from_the_extension_in_any_case) {
    struct Case {
        const char* name;
        const char* mime;
    };
    const Case cases[] = {
        {"assets/a.png", "image/png"},
        {"assets/Cover.JPG", "image/jpeg"},
        {"x.jpeg", "image/jpeg"},
        {"x.Gif", "image/gif"},
        {"x.webp", "image/webp"},
        {"x.SVG", "image/svg+xml"},
        {"assets/noext", "image/png"},
        {".png", "image/png"},
        {"assets/x.bmp", "application/octet-stream"},
        {"x.png.txt", "application/octet-stream"},
        {"x.", "application/octet-stream"},
        {"dir.jpg/noext", "image/png"},
    };
    for (const auto& c : cases) EXPECT_EQ(image_type(c.name), c.mime) << c.name;
}

// The ".css" row shows that a leading dot starts a hidden name, not an extension; otherwise it
// would yield text/css.
TEST(MimeType, files_of_the_interface_are_served_with_their_type_and_text_with_its_charset) {
    struct Case {
        const char* name;
        const char* mime;
    };
    const Case cases[] = {
        {"index.html", "text/html; charset=utf-8"},
        {"assets/index-4f2a.JS", "text/javascript; charset=utf-8"},
        {"assets/worker.mjs", "text/javascript; charset=utf-8"},
        {"assets/app.css", "text/css; charset=utf-8"},
        {"assets/onig.wasm", "application/wasm"},
        {"assets/inter.woff2", "font/woff2"},
        {"favicon.ico", "image/x-icon"},
        {"assets/logo.svg", "image/svg+xml"},
        {"assets/index.js.map", "application/json"},
        {"LICENSE", "application/octet-stream"},  // unlike a workspace image, no extension is no type
        {"assets.v2/readme", "application/octet-stream"},
        {".css", "application/octet-stream"},
        {"x.bmp", "application/octet-stream"},
    };
    for (const auto& c : cases) EXPECT_EQ(served_type(c.name), c.mime) << c.name;
}

}  // namespace
}  // namespace fv::mime
