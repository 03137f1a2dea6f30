// The portal's picture is named by a file:// URI: the file is the URI's
// path with its escapes decoded; anything else names no file.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/sdl/file_uri.h"

namespace host::sdl {
namespace {

TEST(FileUri, TheFileIsThePathWithItsEscapesDecoded) {
    struct Row {
        const char* uri;
        const char* file;  // null: no file
    };
    const Row rows[] = {
        {"file:///tmp/screenshot.png", "/tmp/screenshot.png"},
        {"file:///tmp/Screenshot%20from%202024.png", "/tmp/Screenshot from 2024.png"},
        {"file:///home/p/Obr%C3%A1zky/s%C3%ADt.png", "/home/p/Obrázky/sít.png"},
        {"file:///tmp/100%25.png", "/tmp/100%.png"},
        {"file:///tmp/broken%2.png", nullptr},  // an escape cut short
        {"https://example.org/s.png", nullptr},
        {"/tmp/screenshot.png", nullptr},  // a path, not a URI
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.uri);
        gchar* file = FileOfUri(r.uri);
        if (r.file) {
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(std::string(file), r.file);
        } else {
            EXPECT_EQ(file, nullptr);
        }
        g_free(file);
    }
}

}  // namespace
}  // namespace host::sdl
