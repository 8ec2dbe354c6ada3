#pragma once
// The windows' help tables: which help text (string id) belongs to which control, in the order the
// help relay tries them.
#include <cstdint>
#include <vector>

struct HelpEntry {
    int32_t controlId;
    int32_t stringId;
};

// The analyser window's 22 entries. The box below the peak-label list is the dynamic noise floor's when
// noiseFloorDisp is set, else the linear amplitude scale's; the sheet comes last.
std::vector<HelpEntry> MainHelpTable(bool noiseFloorDisp);

// The generator panel's 28 entries; the "Output" group is its rectangle tool.
std::vector<HelpEntry> GenHelpTable();
// The scope panel's 4 entries; the trace area is its rectangle tool.
std::vector<HelpEntry> ScopeHelpTable();
