// The help tables of the generator and scope panels.
#include "res/control_ids.h"
#include "res/help_table.h"

std::vector<HelpEntry> GenHelpTable() {
    std::vector<HelpEntry> table;
    // Gives count consecutive control ids the same text, which relies on the per-tone numbering in
    // res/control_ids.h: run(kIdGenFreqSlider, 4, 120) adds 1044 to 1047, each with text 120.
    auto run = [&table](int firstId, int count, int stringId) {
        for (int k = 0; k < count; ++k) table.push_back({firstId + k, stringId});
    };
    run(kIdGenFreqSlider, 4, 120);
    run(kIdGenFreqEdit, 4, 120);
    run(kIdGenScaleCombo, 4, 121);
    run(kIdGenLevelSlider, 4, 122);
    run(kIdGenLevelEdit, 4, 122);
    // The runs above stop at tone 3 because sources 4 (noise) and 5 (global) have texts of their
    // own: slider 1066 + 4 = 1070 gets 133 and 1071 gets 123.
    table.insert(table.end(), {{kIdGenLevelSlider + 4, 133},
                               {kIdGenLevelEdit + 4, 133},
                               {kIdGenLevelSlider + 5, 123},
                               {kIdGenLevelEdit + 5, 123},
                               {kIdGenOutputGroup, 124},
                               {kIdGenStart, 118},
                               {kIdGenFilter20k, 132},
                               {kIdGenDither, 136},
                               {kIdGenSaturation, 125}});
    return table;
}

std::vector<HelpEntry> ScopeHelpTable() {
    return {{kIdScopeTimeBase, 127}, {kIdScopeInterpolation, 128}, {kIdScopeGain, 129}, {kIdScopeArea, 130}};
}
