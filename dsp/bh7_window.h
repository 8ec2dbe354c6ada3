#pragma once
// The 7-term Blackman-Harris window: highest sidelobe about -180 dB, main lobe 7 bins either side of a
// tone. Its sidelobes sit far below the noise of a 24-bit signal, so a strong fundamental leaks nothing
// measurable into the bins where harmonics and noise are read.
#include <vector>

inline constexpr int kBh7Terms = 7;
inline constexpr double kBh7Coefs[kBh7Terms] = {0.27105140069342, 0.43329793923448, 0.21812299954311,
                                                 0.06592544638803, 0.01081174209837, 0.00077658482522,
                                                 0.00001388721735};
// Half-width of the main lobe in bins: a tone leaks nothing measurable beyond this distance.
inline constexpr int kBh7MainLobeBins = 7;

// The periodic window of n points: w[i] = sum_k (-1)^k a_k cos(2 pi k i / n), symmetric about i = n/2.
std::vector<double> Bh7Window(int n);
