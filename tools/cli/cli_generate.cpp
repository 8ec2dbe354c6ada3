// varnel-cli generate: a test signal synthesised by the generator engine frame by frame and written
// with the recorder's writer.
#include <QCommandLineParser>

#include <cstdio>
#include <memory>

#include "audio/pcm_convert.h"
#include "core/app.h"
#include "gen/freq_scale.h"
#include "tools/cli/cli_common.h"

namespace {

// The place in the list is the waveform code stored in the settings: "triangle" gives 2. An
// unknown name gives -1 and fails, so reordering the names changes what is played.
bool ParseWave(const QString& text, int32_t* wave) {
    const QStringList names = {"sine", "square", "triangle", "saw", "even"};
    *wave = static_cast<int32_t>(names.indexOf(text));
    return *wave >= 0;
}

// As with the waveforms, the place in the list is the route code: "none" gives 0 and "both" gives
// 3.
bool ParseRoute(const QString& text, int32_t* route) {
    const QStringList names = {"none", "left", "right", "both", "diff"};
    *route = static_cast<int32_t>(names.indexOf(text));
    return *route >= 0;
}

// ToInt comes first because it sets the value that the two range checks read.
bool ParseLevel(const QString& text, int32_t* db) {
    return ToInt(text, db) && *db <= 0 && *db >= kGenMinAttDb;
}

// FREQ:WAVE:DB:ROUTE into tone t of the settings.
bool ParseTone(const QString& text, int t, int rate, GeneratorSettings& s) {
    const QStringList parts = text.split(':');
    double frequency = 0.0;
    int32_t wave = 0, db = 0, route = 0;
    // The count is checked before any part is read. "1000:sine:-6:both" gives 1000.0, 0, -6 and 3;
    // the settings are written only after all four parts have passed, so a bad tone leaves them as
    // they were.
    if (parts.size() != 4 || !ToDouble(parts[0], &frequency) || frequency <= 0.0 || frequency >= rate / 2.0 ||
        !ParseWave(parts[1], &wave) || !ParseLevel(parts[2], &db) || !ParseRoute(parts[3], &route))
        return false;
    s.m_genFreq[t] = frequency;
    s.m_genWaveform[t] = wave;
    s.m_genAtt[t] = db;
    s.m_genOutMode[t] = route;
    return true;
}

// white|pink:DB:ROUTE into the noise settings.
bool ParseNoise(const QString& text, GeneratorSettings& s) {
    const QStringList parts = text.split(':');
    int32_t db = 0, route = 0;
    // Only the two exact names are let through, so the test for "pink" below can take anything
    // else as white.
    if (parts.size() != 3 || (parts[0] != "white" && parts[0] != "pink") || !ParseLevel(parts[1], &db) ||
        !ParseRoute(parts[2], &route))
        return false;
    s.m_genPinkNoise = parts[0] == "pink" ? 1 : 0;
    s.m_genAtt[kGenNoise] = db;
    s.m_genOutMode[kGenNoise] = route;
    return true;
}

}  // namespace

// Checks the whole command line before it creates the file, so a bad option leaves no output
// behind. It then sets up the generator, writes its frames block by block and compares the bytes
// written with the bytes asked for before it reports success.
int RunGenerate(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Writes a test signal from the generator: up to four tones and noise.");
    parser.addPositionalArgument("OUT.wav", "The WAV file to write.");
    parser.addOptions({
        {"rate", "Sampling rate: 44100, 48000, 96000 or 192000.", "R", "48000"},
        {"bits", "Bits per sample: 16 or 24.", "B", "16"},
        {"seconds", "Length in seconds.", "S", "1"},
        {"tone",
         "A tone FREQ:WAVE:DB:ROUTE (WAVE sine|square|triangle|saw|even, DB -100..0, "
         "ROUTE left|right|both|diff|none); up to four.",
         "SPEC"},
        {"noise", "Noise white|pink:DB:ROUTE.", "SPEC"},
        {"global", "Global level in dB, -100..0.", "DB", "0"},
        {"filter20k", "Taper the tones above 20 kHz and low-pass the noise: on or off.", "on|off", "on"},
    });
    int status = kExitOk;
    if (!ParseCommand(parser, arguments, &status)) return status;
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1) return Fail(kExitUsage, "generate takes one output file");

    int rate = 0, bits = 0, global = 0;
    double seconds = 0.0;
    if (!ToInt(parser.value("rate"), &rate) ||
        (rate != 44100 && rate != 48000 && rate != 96000 && rate != 192000))
        return Fail(kExitUsage, "--rate must be 44100, 48000, 96000 or 192000");
    if (!ToInt(parser.value("bits"), &bits) || (bits != 16 && bits != 24))
        return Fail(kExitUsage, "--bits must be 16 or 24");
    if (!ToDouble(parser.value("seconds"), &seconds) || seconds <= 0.0 || seconds > 3600.0)
        return Fail(kExitUsage, "--seconds must be above 0 and at most 3600");
    if (!ToInt(parser.value("global"), &global) || global > 0 || global < kGenMinAttDb)
        return Fail(kExitUsage, "--global must be a level in dB from -100 to 0");
    const QString filter = parser.value("filter20k");
    if (filter != "on" && filter != "off") return Fail(kExitUsage, "--filter20k must be on or off");

    auto settings = std::make_unique<GeneratorSettings>();
    BuildRoundedTable(settings->m_roundedTable);
    BuildTemperedTable(settings->m_temperedTable);
    const QStringList tones = parser.values("tone");
    // Checked before the loop because t indexes the per-tone arrays of the settings.
    if (tones.size() > kGenTones) return Fail(kExitUsage, "at most four --tone");
    for (int t = 0; t < tones.size(); ++t) {
        if (!ParseTone(tones[t], t, rate, *settings))
            return Fail(
                kExitUsage,
                QString("bad --tone '%1' (FREQ:WAVE:DB:ROUTE, FREQ below half the rate)").arg(tones[t]));
    }
    if (parser.isSet("noise") && !ParseNoise(parser.value("noise"), *settings))
        return Fail(kExitUsage, QString("bad --noise '%1' (white|pink:DB:ROUTE)").arg(parser.value("noise")));
    settings->m_genAtt[kGenGlobal] = global;
    settings->m_gen20kFilter = filter == "on" ? 1 : 0;
    for (int t = 0; t < kGenTones; ++t)
        settings->m_genScale[t] = kScaleLinear;  // frequencies as given
    // Comes after the tone, noise and global attenuations are stored, since it works on the
    // settings as they stand at this call.
    UpdateGenLevels(*settings);

    auto gen = std::make_unique<CWavGen>(*settings);
    gen->BuildHarmonicTables();
    gen->SetOutputBits(bits);  // dithered and rounded to the file's width
    gen->Prepare(rate);
    gen->RefreshAllTones();  // as the generator's Start does: increments for the prepared tables

    // The recorder's writer, as when the program records its generator.
    CWave& writer = theApp.m_wave;
    const QByteArray path = positional[0].toLocal8Bit();
    if (writer.CreateWavFile(2, bits, path.constData(), rate) != 1)
        return Fail(kExitRefused, QString("Could Not Open the Output WAV File %1").arg(positional[0]));
    writer.ArmRecording(true);
    // Two channels of 2 or 3 bytes give 4 or 6 bytes a frame; block below is sized for the larger.
    const int frameBytes = 2 * bits / 8;
    // Adding 0.5 rounds to the nearest frame: 0.1234 s at 44100 Hz is 5441.94, which becomes 5442
    // where plain truncation would give 5441.
    const long frames = static_cast<long>(seconds * rate + 0.5);
    uint8_t block[kBlockFrames * 6];
    for (long done = 0; done < frames;) {
        // The last block is cut to the frames that remain, so the loop ends on exactly the count
        // asked for.
        const int count = static_cast<int>(std::min<long>(kBlockFrames, frames - done));
        for (int f = 0; f < count; ++f)
            EncodeGeneratorFrame(gen->NextFrame(), bits, 0, block + f * frameBytes);
        const uint32_t bytes = static_cast<uint32_t>(count * frameBytes);
        if (!writer.WaitForRecordingRoom(bytes)) break;  // the written count below reports it
        writer.AppendRecording(block, bytes);
        done += count;
    }
    writer.ArmRecording(false);
    // Read once appending has ended and before FinishWavFile runs, so the check below does not
    // depend on what finishing does to the counter.
    const uint32_t written = writer.m_recBytes;
    writer.FinishWavFile();
    // The product is taken in 64 bits. The longest request, 3600 s at 192000 Hz and 24 bits, is
    // 691200000 * 6 = 4147200000 bytes: too many for a signed 32-bit integer, though still within
    // the unsigned 32-bit counter.
    if (written != static_cast<uint64_t>(frames) * frameBytes)
        return Fail(kExitRefused, "the file could not be written whole");
    std::printf("%s: %d Hz, %d bits, stereo, %ld frames (%.3f s); clipped: %s\n", path.constData(), rate,
                bits, frames, static_cast<double>(frames) / rate, settings->m_genSaturated ? "yes" : "no");
    for (int t = 0; t < tones.size(); ++t)  // the generator plays whole hertz on its linear scale
        std::printf("  tone %d: %g Hz\n", t + 1, static_cast<double>(settings->m_genFreq[t]));
    return kExitOk;
}
