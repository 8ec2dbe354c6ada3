// Device names made from ALSA hint descriptions: a record holds 31 characters.
#include <gtest/gtest.h>

#include "platform/alsa_names.h"

namespace {

// Feeds hint descriptions to ShortDeviceName with a limit of 31 and compares the whole result. The
// limit counts bytes: sixteen 2-byte characters take 32, so fifteen come back. Text after a line
// break is dropped, a bracketed aside goes only when the text is too long, and then the cut falls
// between words, or inside the first word if that alone is too long.
TEST(ShortDeviceName, KeepsWholeWordsAndDropsAsidesFirst) {
    struct Case {
        const char* m_text;
        const char* m_name;
    };
    // The 31-byte text with its aside fits exactly and stays whole. "Analog stereo output, rear
    // panel" would need 32 bytes, so that name ends after "rear", at 26.
    const Case cases[] = {
        {"PipeWire Sound Server", "PipeWire Sound Server"},
        {"JACK Audio Connection Kit", "JACK Audio Connection Kit"},
        {"Default ALSA Output (currently PipeWire Media Server)", "Default ALSA Output"},
        {"Short (aside kept when it fits)", "Short (aside kept when it fits)"},
        {"First line only\nsecond line of the description", "First line only"},
        {"A very long description of my own studio interface", "A very long description of my"},
        {"Analog stereo output, rear panel -- left pair", "Analog stereo output, rear"},
        {"Supercalifragilisticexpialidocious-interface", "Supercalifragilisticexpialidoci"},
        // 2-byte characters: a cut inside a word falls before a character, never inside one.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9"},
        {"  ", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortDeviceName(c.m_text, 31), c.m_name) << c.m_text;
}

}  // namespace
