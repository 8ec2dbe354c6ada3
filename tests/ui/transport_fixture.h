#pragma once
// The analyser window on the virtual devices, with file dialogs the test answers, and a tone file.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio_devices.h"
#include "tests/audio/wav_fixture.h"
#include "ui/file_dialogs.h"
#include "window_fixture.h"

// A 16-bit stereo file (44.1 kHz unless told) of a 1 kHz tone on both channels, two seconds long.
inline std::string ToneFile(const QString& dir, const char* name, int rate = 44100) {
    using wav_fixture::operator+;
    wav_fixture::Bytes data;
    for (int i = 0; i < 2 * rate; ++i) {
        const auto v = static_cast<int16_t>(16000.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate));
        for (int ch = 0; ch < 2; ++ch)
            wav_fixture::AppendLe(data, static_cast<uint16_t>(v), 2);
    }
    const std::string path = (dir + "/" + name).toStdString();
    EXPECT_TRUE(wav_fixture::WriteFile(
        path, wav_fixture::Riff(wav_fixture::Fmt(2, 16, rate) + wav_fixture::Chunk("data", data))));
    return path;
}

class TransportTest : public WindowTest {
  protected:
    // The virtual devices are the ones chosen, the file dialogs answered by the test.
    void OpenOnVirtualDevices() {
        AudioDeviceCaps out, in;
        AudioOutDeviceCaps(AudioOutDeviceCount() - 1, &out);
        AudioInDeviceCaps(AudioInDeviceCount() - 1, &in);
        Store({{"CurAudioDevOut", out.m_name}, {"CurAudioDevIn", in.m_name}});
        SetFileDialogResponder([this](FileDialogKind kind, const QString& dir) -> std::optional<QString> {
            dialogDirs.push_back(dir);
            const std::optional<QString> answer = kind == FileDialogKind::kOpenWav ? openAnswer : saveAnswer;
            return answer;
        });
        Open();
    }
    void TearDown() override {
        WindowTest::TearDown();
        SetFileDialogResponder({});
    }

    std::optional<QString> openAnswer, saveAnswer;
    std::vector<QString> dialogDirs;
};

