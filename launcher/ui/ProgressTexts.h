// Progress arithmetic and the texts of the progress labels.
#pragma once

#include <string>

// part / whole * 100; 0 when the whole is zero (or the quotient is not finite), so that an
// empty total, count or file list shows 0.00% and leaves the bar at its minimum.
double PercentOf(double part, double whole);
// Bar position of a percentage: its integer part, clamped to the bar's range 1 to 100.
int BarPositionOf(double percent);
// "%.2f%%", for example 37.50%.
std::u16string PercentText(double percent);
// "%.2f%%(%sB/%sB)", for example 50.00%(512.0MB/1.0GB).
std::u16string PercentWithSizesText(double percent, const std::string& doneSize, const std::string& totalSize);
// A byte count as the downloader's size text (truncated to whole bytes), without the "B".
std::string SizeText(double bytes);
// "%d/%d".
std::u16string CountText(int index, int count);
// Remaining seconds as "HH:MM:SS" of a time span: hours modulo 24 (whole days are not shown),
// each part with at least two digits.
std::u16string RemainingTimeText(double seconds);
// A byte count sent as "%lf" text; 0 for a missing or unreadable text.
double ParseByteText(const char* text);
// ASCII text as UTF-16.
std::u16string AsciiText(const std::string& text);
