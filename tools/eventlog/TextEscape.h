// Escaping of stored texts for the pages and files the service writes. The texts are the
// programs' UTF-8 and keep their bytes; control characters (0x01, 0x02 inside records) are
// written so that the output stays well-formed.
#pragma once

#include <string>

// For HTML and SVG text and attribute values.
std::string EscapeHtml(const std::string& text);
// A JSON string with its quotes.
std::string JsonString(const std::string& text);
// A CSV field, quoted when it needs to be.
std::string CsvField(const std::string& text);
// For a URL query value.
std::string EscapeQueryValue(const std::string& text);
// True for well-formed UTF-8 without NUL bytes.
bool IsCleanUtf8(const std::string& text);
