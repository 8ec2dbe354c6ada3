// The transport buttons as a function of the transport's state: one row per state a user meets.
#include <gtest/gtest.h>

#include "ui/transport_view.h"

namespace {

// A table-driven check of LookOf: Make builds each row's state, and the single test passes it with
// the row's spectrum flag to LookOf, then compares the result field by field. Texts and enabled
// flags that need a decision are spelled out as columns, while the checked marks, the audio input
// text, the spectrum text and the lamp are worked out from the row's own inputs. A new state
// therefore needs just a new row.
struct Row {
    const char* name;
    TransportState state;
    bool spectrum;
    // Expected: Play's text and enabled state, Record's text and enabled state, the file button's
    // enabled state, the output format list's enabled state, Start Spectrum's enabled state, the
    // panel's Start text.
    const char* play;
    bool playEnabled;
    const char* record;
    bool recordEnabled;
    bool fileEnabled, outputFormat, spectrumEnabled;
    const char* genStart;
};

// The open flags are derived, so a row cannot have file and input open together. The output counts
// as open when playing or when the generator is ready: the input row with genReady set has
// inputOpen and outputOpen true but playing false.
TransportState Make(SourceKind source, bool playing = false, bool paused = false, bool recording = false,
                    bool genReady = false, bool genRunning = false) {
    TransportState s;
    s.source = source;
    s.fileOpen = source == SourceKind::kFile;
    s.inputOpen = source == SourceKind::kInput;
    s.outputOpen = playing || genReady;
    s.playing = playing;
    s.paused = paused;
    s.recording = recording;
    s.genReady = genReady;
    s.genRunning = genRunning;
    return s;
}

TEST(TransportView, ButtonsFollowTheState) {
    // Values are matched to fields by position, and neighbouring bools can be swapped without a
    // compile error, so keep to the order of Row.
    const Row rows[] = {
        {"nothing open", Make(SourceKind::kNone), false, "Play", false, "Record", false, true, true, false,
         "Start"},
        {"file playing", Make(SourceKind::kFile, true), true, "Stop Playing", true, "Record", true, true,
         false, true, "Start"},
        {"file paused", Make(SourceKind::kFile, true, true), true, "Play", true, "Record", true, true, false,
         true, "Start"},
        {"file whose output refused", Make(SourceKind::kFile), false, "Play", true, "Record", true, true,
         false, true, "Start"},
        {"input open", Make(SourceKind::kInput), true, "Play", true, "Record", true, false, true, true,
         "Start"},
        {"input recording, loop-back on", Make(SourceKind::kInput, true, false, true), true, "Stop Playing",
         true, "Stop Recording", true, false, false, true, "Start"},
        {"input beside a Ready generator", Make(SourceKind::kInput, false, false, false, true), true, "Play",
         false, "Record", true, false, true, true, "Start"},
        {"generator ready", Make(SourceKind::kGenerator, false, false, false, true), true, "Play", false,
         "Record", true, true, true, true, "Start"},
        {"generator running, recorded", Make(SourceKind::kGenerator, false, false, true, true, true), true,
         "Play", false, "Stop Recording", true, true, true, true, "Stop"},
    };
    for (const Row& r : rows) {
        // Failures inside the loop carry the row's name, and since EXPECT_EQ does not stop the
        // test, one run reports every row that differs.
        SCOPED_TRACE(r.name);
        const TransportLook look = LookOf(r.state, r.spectrum);
        EXPECT_EQ(look.play.text, r.play);
        // The std::string makes this compare characters, not pointers. The paused row has playing
        // true yet expects "Play", hence unchecked.
        EXPECT_EQ(look.play.checked, std::string(r.play) == "Stop Playing");
        EXPECT_EQ(look.play.enabled, r.playEnabled);
        EXPECT_EQ(look.record.text, r.record);
        EXPECT_EQ(look.record.checked, r.state.recording);
        EXPECT_EQ(look.record.enabled, r.recordEnabled);
        EXPECT_EQ(look.openFile.enabled, r.fileEnabled);
        EXPECT_EQ(look.openFile.checked, r.state.fileOpen);
        EXPECT_EQ(look.openInput.text, r.state.inputOpen ? "Close Audio Input" : "Open Audio Input");
        EXPECT_EQ(look.outputFormatEnabled, r.outputFormat);
        EXPECT_EQ(look.spectrum.text, r.spectrum ? "Stop Spectrum" : "Start Spectrum");
        EXPECT_EQ(look.spectrum.enabled, r.spectrumEnabled);
        EXPECT_EQ(look.genStart.text, r.genStart);
        EXPECT_EQ(look.lampEnabled, r.state.genRunning);
    }
}

}  // namespace
