/*
 * Sets the C library's numeric category for the whole process.
 */
#include "ui/program_locale.h"

#include <clocale>

void UseProgramNumberFormat() {
    std::setlocale(LC_NUMERIC, "C");
}
