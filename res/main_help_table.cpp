/*
 * Builds the analyser window's help pairs anew on each call, in relay order, with one pair chosen
 * by the flag.
 */
#include "res/control_ids.h"
#include "res/help_table.h"

std::vector<HelpEntry> MainHelpTable(bool noiseFloorDisp) {
    std::vector<HelpEntry> table = {
        {kIdInputDevice, 100},    {kIdInputFormat, 101},    {kIdOutputDevice, 102},
        {kIdOutputFormat, 103},   {kIdOpenAudioInput, 104}, {kIdOpenInputWavFile, 105},
        {kIdPlay, 106},           {kIdStartSpectrum, 107},  {kIdChannelList, 108},
        {kIdRangeList, 109},      {kIdHighPassList, 110},   {kIdBessel, 111},
        {kIdButterworth, 112},    {kIdFftLengthList, 113},  {kIdWindowList, 114},
        {kIdPeakLabelsList, 115},
    };
    // The two boxes lie on the same spot in template 89, so just one gets a pair: true adds
    // control 1029 with text 116, false adds control 1030 with text 134. A new pair belongs before
    // the sheet's.
    table.push_back(noiseFloorDisp ? HelpEntry{kIdDynNoiseFloor, 116} : HelpEntry{kIdLinearAmp, 134});
    table.insert(table.end(), {{kIdLogFreqScale, 135},
                               {kIdRecord, 117},
                               {kIdGenerator, 118},
                               {kIdScope, 131},
                               {kIdReadings, 137},
                               {kIdSheet, 119}});
    return table;
}
