/*
 * Holds the program's fixed texts in one constant array and finds them by number. The help tables
 * carry only string ids; a caller passes such an id to LoadResString, which walks the array and
 * hands back a pointer to the text itself. Nothing here is built at run time or changed
 * afterwards, so lookups need no set-up call and no lock, and may come from several threads at
 * once. The link between a help table and its text is the bare number, which the compiler does not
 * check: renumbering an entry here means changing the tables too.
 */
#include "res/string_table.h"

namespace {

// One row of the table. It is a plain aggregate of a number and a pointer, which lets the whole
// array be a compile-time constant with no constructor run at program start.
struct StringEntry {
    // Has the same type as HelpEntry::stringId, so an id from a help table is compared without
    // conversion. It must be unique within the table, since a second row with the same id would
    // never be reached.
    int32_t id;
    // Points to a string literal, which lives as long as the program and must not be written or
    // freed. Each row has a text, so a null result from LoadResString can mean only that the id is
    // absent.
    const char* text;
};

// Adjacent literals are joined into one text with nothing put between them, so a piece that ends
// in mid-sentence needs its own trailing space: in 101, "(16 bits " and "or 24 bits)" would
// otherwise run together. A line break in the shown text comes only from \n, not from the way the
// source is wrapped. The comma ends a text; one slipped in between two pieces would start another
// field, and the row would no longer compile. The & in text 81 marks the A as the menu entry's
// access key, in the usual menu notation.
constexpr StringEntry kStrings[] = {
    {kStrAboutMenu, "&About Varnel..."},
    {kStrContactLine, "Malvo audio tools, Varnel support"},
    // The help texts, word for word as the program has always shown them.
    {100,
     "Select the Audio input peripheral.\n"
     "The combo box lists every Audio input peripheral discovered on the system."},
    {101,
     "Select the Audio input sampling rate (44.1 Ksps, 48 Ksps, 96 Ksps) and the sample resolution (16 bits "
     "or 24 bits).\n"
     "Not every format is supported by every peripheral.\n"
     "When a peripheral accepts the 24 bit depth, this does'nt mean that the genuine resolution has a 24 bit "
     "depth!"},
    {102,
     "Select the Audio output peripheral.\n"
     "The combo box lists every Audio output peripheral present on the system."},
    {103,
     "Select the Audio output sampling rate (44.1 Ksps, 48 Ksps, 96 Ksps) and the sample resolution (16 bits "
     "or 24 bits).\n"
     "Not every format is supported by every peripheral.\n"
     "When a peripheral accepts the 24 bit depth, this does'nt mean that the genuine resolution has a 24 bit "
     "depth!"},
    {104,
     "Open (or Close) the currently selected Audio Input peripheral.\n"
     "The Audio Input peripheral can be opened even if the Audio generator is running."},
    {105,
     "Open an Audio file in \"WAV\" format.\n"
     "Once opened the file is played and its spectrum is displayed."},
    {106,
     "Play the Audio Input or the \"Wav\" file.\n"
     "The Audio generator must be stopped to free the Audio Output peripheral."},
    {107, "Start (or Stop) the Spectrum display."},
    {108,
     "Select the Audio channel used for the spectrum:\n"
     "  - Left channel,\n"
     "  - right channel,\n"
     "  - both channels (L+R)\n"
     "  - differential (L-R): to be use with the equipments delivering a differential audio signal."},
    {109,
     "Select the maximum frequency for the spectrum analysis and display.\n"
     "This choice has no impact on the Audio output and on the recorded signal."},
    {110,
     "Cut the low frequencies to get a better display of the significant frequencies.\n"
     "This choice has no impact on the audio output and on the recorded signal.\n"
     "The filter is a third order smooth filter with a Bessel or Butterworth frequency response."},
    {111, "The Bessel filter has a maximally linear phase response"},
    {112, "The Butterworth filter has a maximally flat magnitude in the passband"},
    {113,
     "Select the length of the Fast Fourier Transform, i.e. the number of audio samples accumulated to "
     "perform the Spectrum analysis.\n"
     "Longest lengths give the best frequency resolution, but the worst time reactivity.\n"
     "They better fit a stable input signal delivered by an Audio Generator."},
    {114,
     "This is the type of \"Window\" used to weight the audio samples before performing the Fast Fourier "
     "Transform.\n"
     "Only the Gaussian and the \"Blackman\" windows are proposed because they permit to use a very "
     "efficient interpolation algorithm to compute the frequency and the level of the spectrum peaks."},
    {115,
     "Up to 16 labels can be displayed on the spectrum sheet, displaying the frequency and the level of the "
     "highest spectrum peaks."},
    {116,
     "The Noise Floor, from which the peak amplitudes are measured, is dynamically calculated by gaussian "
     "filtering"},
    {117,
     "When Recording is requested, the Audio signal it is stored in the opened \"wav\" file in \"WAV\" "
     "format.\n"
     "When the Audio Input is opened, the Audio Input signal is recorded.\n"
     "When the Audio Generator is activated, its signal is recorded (Output signal).\n"
     "Filtering applied to the Spectrum display does not impact the recording."},
    {118,
     "When activated, the Generator takes hand on the Audio Output Peripheral.Its output signal can also be "
     "recorded to a file. When running, its spectrum is displayed."},
    {119,
     "The Frequency Scale of the Spectrum is linear or logarithmic. The frequency range can be selected by "
     "the user. It depends on the sampling frequency. The lowest frequency depends on the FFT length.\n"
     "The magnitude is measured on a logarithmic scale expressed in decibels or on a linear scale."},
    {120,
     "The Frequency can be adjusted between 20 Hz and 44000 Hz, depending on the Audio Output Sampling rate "
     "and on the chosen Frequency scale.\n"
     "The slider can be adjusted with the mouse or with the keyboard arrow keys. The mouse wheel can also be "
     "used."},
    {121,
     "The Frequency scale can be:\n"
     "- Linear: adjustable by 1 Hz increments,\n"
     "- Rounded with only round frequency values,\n"
     "- Tempered with the 88 frequencies of a grand piano."},
    {122,
     "The Amplitude can be adjusted between 0dB and -100dB.\n"
     "The 0dB level corresponds to the MAXIMUM level.\n"
     "With most peripherals the maximum analog level is much higher than the conventional level of 775 "
     "mVRMS.\n"
     "The slider can be adjusted with the mouse or with the arrow keys on the keyboard. The mouse wheel can "
     "also be used."},
    {123, "Use this Slider to adjust the Global signal amplitude."},
    {124,
     "Each Generator output can be assigned to:\n"
     " - the Left Channel.\n"
     " - the Right Channel.\n"
     " - L+ R: both Channels.\n"
     " - L- R: both Channels in opposite phase (differential output).\n"
     "The Waveform can be a Sine wave, a Square wave, a Triangular wave, a Sawtooth or a wave with Even "
     "Harmonics only.\n"
     "As far as the Random Noise is concerned, it can be 'white' (flat) or 'pink' (falls off at 3 dB per "
     "octave)."},
    {125,
     "This indicator illuminates GREEN when the output generator is activated.\n"
     "It is RED when the signal magnitude is too high and saturation occurs"},
    {127,
     "Use this slider to adjust the Time Base or 'Horizontal Sweep'\n"
     "from the slowest to the fastest sweep rate."},
    {128,
     "Check this box to enable the signal interpolation. \n"
     "The display smoothness will be much improved, \n"
     "especially at fast sweeping rates. This is advisable, \n"
     "unless you need to observe the sampling effect itself."},
    {129,
     "Use this slider to control the sensitivity, i.e. the signal\n"
     "amplitude. The gain can be adjusted from x1 to x20."},
    {130,
     "The Y ordinate gives the signal amplitude. This is a linear scale (1 = 0dB = maximum level)\n"
     "The X ordinate is the Time scale, in units of time per major graticule division.\n"
     "The time unit depends on the selected speed and also on the signal sampling rate."},
    {131, "Click on this button to open a simple oscilloscope."},
    {132,
     "The harmonics above 20 Khz can be filtered (but not cancelled) to smooth the square and saw "
     "waveforms.\n"
     " It can also be used to limit the White Noise bandwidth."},
    {133,
     "The maximum Amplitude of the White Noise on the Spectrum Analyzer is around -30dB, because the signal "
     "power is spread over the whole bandwidth.\n"
     "The slider can be adjusted with the mouse or with the arrow keys on the keyboard. The mouse wheel can "
     "also be used."},
    {134,
     "Check this box to display a Linear Amplitude scale.The max level is '1'.\n"
     "Otherwise the Amplitude is Logarithmic in dBs with 0dB being the max level for a sine wave.\n"
     "Depending on your Audio Board, the max level does not necessarily corresponds to the conventional "
     "analog level of 775 mV RMS."},
    {135,
     "Check this box to display a Logarithmic Frequency scale, otherwise the Frequency scale is Linear.\n"
     "The max and min frequencies depend on the sampling frequency and the FFT length."},
    {136,
     "Check this box to add triangular (TPDF) dither at the output's width and round each sample to the "
     "nearest step.\n"
     "The quantisation then shows as a flat noise floor, with no DC and no spurs that could be read as "
     "distortion.\n"
     "Uncheck it for the bare truncated samples."},
    {137,
     "Click on this button to open the readings of the analysed channel: the fundamental's frequency and "
     "level,\n"
     "THD, THD+N, SINAD, SNR, the noise and the harmonics. With the loop mode on, the generator plays\n"
     "while the input is analysed, so a device between the output and the input can be measured."},
};

}  // namespace

// Returns the stored pointer, not a copy, so the caller owns nothing and may keep the result. The
// three help tables between them use every help id in the array, and some ids more than once: 118
// serves both the Generator button of the analyser window and the generator panel's Start, so an
// edit to that text shows in both places. Code that steps through the range from kStrHelpFirst to
// kStrHelpLast must expect null at 126.
const char* LoadResString(int32_t id) {
    // A linear scan is enough for 39 short rows, and it does not need them sorted: a new text may
    // go anywhere. Id 82 is found at the second row, while 137, the last, takes a comparison with
    // each of them.
    for (const StringEntry& e : kStrings)
        if (e.id == id) return e.text;
    // Reached after the whole array has been compared, as for 126 or a negative id. Callers have
    // to test for it before using the result as a string, because no empty text is put in its
    // place.
    return nullptr;
}
