// Byte counts as short texts for the speed display: "512", "1.5K", "2.0M", "1.1G", "3.0T".
#pragma once

#include <cstdint>
#include <string>

std::string FormatSizeText(int64_t bytes);
