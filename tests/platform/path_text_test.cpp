// The text and path helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/path_text.h"

namespace {

TEST(PathText, PrintableLength) {
    EXPECT_EQ(PrintableLength("abc\tdef"), 3);
    EXPECT_EQ(PrintableLength(""), 0);
    EXPECT_EQ(PrintableLength(nullptr), 0);
    // The byte 0xE9 must not end the count: "abc" plus that byte already makes 4. The bound is a
    // minimum, so the test leaves open how the bytes after it are counted.
    EXPECT_GE(PrintableLength("abc\xE9xyz"), 4);
    EXPECT_EQ(PrintableLength("ab\x7F"), 2);
    // The count is capped: 5000 printable characters give 4095.
    EXPECT_EQ(PrintableLength(std::string(5000, 'x').c_str()), 4095);
}

TEST(PathText, GetPathDirectory) {
    EXPECT_STREQ(GetPathDirectory("/home/user/a/b.wav"), "/home/user/a");
    EXPECT_STREQ(GetPathDirectory("b.wav"), "");
    EXPECT_STREQ(GetPathDirectory("/b.wav"), "/");
    EXPECT_STREQ(GetPathDirectory(nullptr), "");
    // Only the first 259 bytes of a long path are looked at.
    const std::string longPath = "/" + std::string(200, 'd') + "/" + std::string(100, 'e') + "/x.wav";
    // The slash and 200 d's fill bytes 0 to 200, and the second slash is byte 201. The 259-byte
    // limit falls among the e's, so byte 201 is the last separator found.
    EXPECT_EQ(std::string(GetPathDirectory(longPath.c_str())), "/" + std::string(200, 'd'));
}

TEST(PathText, ParseNumber) {
    struct Case {
        const char* text;
        double value;
    };
    // A comma works as the decimal point, text before the number is skipped, a second point ends
    // it, and no digits give 0.
    for (Case c : {Case{"12,5 Hz", 12.5}, Case{"abc", 0.0}, Case{"-12.5 dB", -12.5}, Case{"f = 1000", 1000.0},
                   Case{"1.5.3", 1.5}, Case{"-", 0.0}, Case{"", 0.0}, Case{".25", 0.25}, Case{"7\t8", 7.0}}) {
        EXPECT_DOUBLE_EQ(ParseNumber(c.text), c.value) << c.text;
    }
}

TEST(PathText, GetModuleDirectoryIsTheProgramsFolder) {
    char dir[260];
    ASSERT_GT(GetModuleDirectory(dir), 0);
    EXPECT_EQ(std::filesystem::path(dir), std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
