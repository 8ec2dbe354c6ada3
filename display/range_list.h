#pragma once
// The entries of the frequency-range list for a sampling rate: four top frequencies, one for each
// decimation factor D = 1, 2, 4, 8, then "Logarithmic". The sheet reads its top frequency from the
// leading number of an entry's text.

inline constexpr int kRangeEntries = 5;
inline constexpr int kRangeLogEntry = 4;

// The text of entry index for rate, or null when the rate has no list (rates other than 44100,
// 48000, 96000 and 192000) or the index is out of range.
const char* RangeListEntry(int rate, int index);

// The entry that D and the layout select: 4 in the logarithmic layout, else 0..3 for D = 1, 2, 4, 8,
// and 0 for any other D.
int RangeListSelection(int downSampling, bool logLayout);

// The number at the start of text (leading blanks skipped), or fallback when there is none.
int LeadingNumber(const char* text, int fallback);

// The frequency-range list as the sheet reads it: an entry's text, the current entry (-1 for none), and
// its refill for a rate. The analyser window's left column answers from its widget; without one the
// sheet answers as the list stands for the analysed rate and the current D and layout.
class RangeListView {
  public:
    virtual ~RangeListView() = default;
    virtual const char* RangeListText(int index) const = 0;
    virtual int RangeListCurrent() const = 0;
    virtual void FillRangeList(int rate) = 0;
};
