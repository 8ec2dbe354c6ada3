/*
 * Looks up named ALSA PCMs through three separate routes: alsa-lib's hints, its global
 * configuration tree, and the user's own files parsed into a private tree. Descriptions are
 * shortened in stages, each giving up more of the text: outer separators, then bracketed asides,
 * then trailing words. The lookups return copies, so the alsa-lib memory behind them is released
 * before they return. The probe guard works on process-wide state, standard error and the
 * environment, so it affects other threads too while it exists.
 */
#include "platform/alsa_names.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

std::string FirstLine(const char* text) {
    if (text == nullptr) return {};
    const char* end = std::strchr(text, '\n');
    return end == nullptr ? std::string(text) : std::string(text, end);
}

// Separators go as well as spaces, so a cut that leaves "USB Audio -" yields "USB Audio". Text
// made only of these characters becomes empty.
std::string Trim(const std::string& text) {
    constexpr char kSpace[] = " \t,;:-";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// text without "( ... )" and "[ ... ]" asides, spaces folded.
std::string WithoutAsides(const std::string& text) {
    std::string out;
    // Both bracket kinds share one depth, so nested asides vanish whole and an unclosed bracket
    // drops the rest of the text. "Speaker (USB) out" becomes "Speaker out": the space after the
    // aside is folded into the one before it.
    int depth = 0;
    for (char c : text) {
        if (c == '(' || c == '[') ++depth;
        if (depth == 0 && !(c == ' ' && (out.empty() || out.back() == ' '))) out += c;
        if ((c == ')' || c == ']') && depth > 0) --depth;
    }
    return Trim(out);
}

// The longest run of whole words of text that fits in maxChars bytes.
std::string WholeWords(const std::string& text, size_t maxChars) {
    if (text.size() <= maxChars) return text;
    // The search starts at index maxChars itself, so a word ending exactly at the limit is kept:
    // "USB Audio Device" with a limit of 9 has a space at index 9 and gives "USB Audio".
    size_t cut = text.rfind(' ', maxChars);
    if (cut == std::string::npos || cut == 0) {
        // One word longer than the record: cut it at a character boundary, the one place left.
        cut = maxChars;
        // text[cut] is the first byte dropped; while it is a UTF-8 continuation byte (10xxxxxx),
        // the cut would split a character.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
    }
    return Trim(text.substr(0, cut));
}

bool StreamsIn(const char* ioid, AudioDirection direction) {
    if (ioid == nullptr) return true;  // both directions
    return std::strcmp(ioid, direction == AudioDirection::kOutput ? "Output" : "Input") == 0;
}

std::string UserConfigHome() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') return xdg;
    const char* home = std::getenv("HOME");
    return home == nullptr ? std::string() : std::string(home) + "/.config";
}

// The PCM names the file at path defines; nothing when it is missing or unreadable.
void AddPcmNamesOf(const std::string& path, std::vector<std::string>* names) {
    snd_input_t* in = nullptr;
    if (snd_input_stdio_open(&in, path.c_str(), "r") < 0) return;
    snd_config_t* top = nullptr;
    // Loading into a tree of its own, not the global snd_config, keeps system-wide definitions out
    // of the result.
    if (snd_config_top(&top) == 0 && snd_config_load(top, in) == 0) {
        snd_config_t* pcms = nullptr;
        if (snd_config_search(top, "pcm", &pcms) == 0 &&
            snd_config_get_type(pcms) == SND_CONFIG_TYPE_COMPOUND) {
            snd_config_iterator_t i, next;
            snd_config_for_each(i, next, pcms) {
                const char* id = nullptr;
                if (snd_config_get_id(snd_config_iterator_entry(i), &id) == 0 && id != nullptr)
                    names->emplace_back(id);
            }
        }
    }
    // The ids belong to the tree, so they must be copied into names before this.
    if (top != nullptr) snd_config_delete(top);
    snd_input_close(in);
}

}  // namespace

bool AlsaPcmDefined(const char* pcmName) {
    snd_config_t* node = nullptr;
    return snd_config_update() >= 0 && snd_config != nullptr &&
           snd_config_search(snd_config, (std::string("pcm.") + pcmName).c_str(), &node) == 0;
}

std::vector<AlsaNamedPcm> ListAlsaHints(AudioDirection direction) {
    std::vector<AlsaNamedPcm> list;
    void** hints = nullptr;
    if (snd_device_name_hint(-1, "pcm", &hints) < 0 || hints == nullptr) return list;
    for (void** hint = hints; *hint != nullptr; ++hint) {
        // alsa-lib hands out each hint string on the heap for the caller to free.
        const std::unique_ptr<char, decltype(&std::free)> name(snd_device_name_get_hint(*hint, "NAME"),
                                                               &std::free);
        const std::unique_ptr<char, decltype(&std::free)> desc(snd_device_name_get_hint(*hint, "DESC"),
                                                               &std::free);
        const std::unique_ptr<char, decltype(&std::free)> ioid(snd_device_name_get_hint(*hint, "IOID"),
                                                               &std::free);
        if (name == nullptr || !StreamsIn(ioid.get(), direction)) continue;
        list.push_back({name.get(), FirstLine(desc.get())});
    }
    snd_device_name_free_hint(hints);
    return list;
}

std::vector<std::string> UserPcmNames() {
    std::vector<std::string> names;
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        AddPcmNamesOf(std::string(home) + "/.asoundrc", &names);
    if (const std::string config = UserConfigHome(); !config.empty())
        AddPcmNamesOf(config + "/alsa/asoundrc", &names);
    return names;
}

std::string ShortDeviceName(const std::string& text, size_t maxChars) {
    std::string name = Trim(FirstLine(text.c_str()));
    if (name.size() > maxChars) {
        // A name that is nothing but an aside would come out empty, so it is kept and cut by words
        // instead.
        const std::string plain = WithoutAsides(name);
        if (!plain.empty()) name = plain;
    }
    return WholeWords(name, maxChars);
}

QuietServerProbe::QuietServerProbe() : m_savedStderr(dup(STDERR_FILENO)) {
    // The final 0 keeps a value the user has already set.
    setenv("JACK_NO_START_SERVER", "1", 0);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved descriptor the redirection could not be undone, so standard error is then
    // left alone.
    if (null >= 0 && m_savedStderr >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
}

QuietServerProbe::~QuietServerProbe() {
    if (m_savedStderr < 0) return;
    dup2(m_savedStderr, STDERR_FILENO);
    close(m_savedStderr);
}
