#pragma once
// Numbers in the program's texts (format names such as "44.1 kHz", peak labels, edit boxes) use a
// decimal point whatever the user's locale: the numeric category stays "C" after Qt has taken the
// user's locale for everything else. Call once, after the QApplication is made.
void UseProgramNumberFormat();
