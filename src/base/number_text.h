#pragma once
// Numbers and times as the user types them on a command line: plain decimal digits, nothing
// locale-dependent, no signs, no spaces.

#include <cstdint>

// Reads a run of decimal digits at p and moves p past it; false when there is none or the value
// passes limit. count, when given, receives the number of digits.
bool readDigits(const char*& p, std::int64_t limit, std::int64_t& value, int* count = nullptr);

// A time from 0 to limit seconds, as seconds ("90", "90.25") or minutes and seconds ("1:30",
// "1:30.25", "0:05"; two digits of seconds, below 60). Both forms give the double that strtod
// gives for the seconds written out, so "1:30.1" is exactly "90.1". False for anything else.
bool parseTime(const char* text, double limit, double& seconds);
