// Writes the fuzzer's seed corpus into the folder given: a few valid and nearly valid WAV files made by
// the tests' own fixture writer.
#include <string>

#include "tests/audio/wav_fixture.h"

int main(int argc, char** argv) {
    using namespace wav_fixture;
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    const Bytes fmt = Fmt(2, 16, 48000);
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"canonical.wav", Riff(fmt + Chunk("data", Pattern(256)))},
        {"mono24.wav", Riff(Fmt(1, 24, 96000, 18) + Chunk("data", Pattern(96)))},
        {"list.wav", Riff(fmt + Chunk("LIST", Pattern(5)) + Chunk("data", Pattern(64)))},
        {"chunks.wav",
         Riff(fmt + Chunk("JUNK", Pattern(6)) + Chunk("fact", Pattern(4)) + Chunk("data", Pattern(32)))},
        {"truncated.wav", Riff(fmt + Chunk("data", Pattern(16), 4096u))},
        {"extensible24.wav", Riff(Extensible(2, 24, 24) + Chunk("data", Pattern(60)))},
        {"junk-first.wav",
         Riff(Chunk("JUNK", Pattern(28)) + Chunk("bext", Pattern(9)) + fmt + Chunk("data", Pattern(64)))},
        {"lower.wav", Riff(Fmt(2, 24, 44100) + Chunk("data", Pattern(60)), {}, "riff", "wave")},
    };
    for (const auto& seed : seeds) {
        if (!WriteFile(dir + "/" + seed.name, seed.bytes)) return 1;
    }
    return 0;
}
