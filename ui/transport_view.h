#pragma once
// What the transport buttons show, as a function of the transport's state: their texts, check marks
// and enabled states. No widget is touched here, so the table is tested without a window.
#include <string>

#include "audio/transport.h"

struct ButtonLook {
    std::string text;  // empty: the button keeps its text
    bool checked = false;
    bool enabled = true;
};

struct TransportLook {
    ButtonLook openInput;             // 1006
    ButtonLook openFile;              // 1007
    ButtonLook play;                  // 1008
    ButtonLook spectrum;              // 1009
    ButtonLook record;                // 1018
    bool outputFormatEnabled = true;  // 1005: locked while a file or the loop-back plays
    bool inputFormatEnabled = true;   // 1003
    ButtonLook genStart;              // the generator panel's Start/Stop (1032)
    bool lampEnabled = false;         // the panel's saturation lamp (1106)
};

// spectrumRunning: the spectrum display's switch, which the window owns.
TransportLook LookOf(const TransportState& state, bool spectrumRunning);
