// The installer's small text functions on standard strings: fields, trimming, the two path forms
// (internal '\' and file-system '/'), path roots, URL and XML escapes, hexadecimal text, upper
// case, wide strings for text fitting and byte sizes for display.
//
// Every function takes its text by value and returns a new string; the caller's string never
// changes. Characters are bytes (a separator is '/' or '\'), except for the wide conversions,
// which keep UTF-8 characters whole. Stateless; any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Corvanta::Installer {

// The field with that index (from 0) when the text is split at every separator; empty fields
// count. "" when the text has fewer fields.
std::string StringGetField(const char* text, char separator, int index);  // null reads as ""
// Appends the non-empty fields of the text to out; returns out's size afterwards.
int StringSplit(std::string text, char separator, std::vector<std::string>& out);
std::string StringReplaceChar(std::string text, char from, char to);
std::string StringRemoveChar(std::string text, char c);
// The text followed by c unless it already ends with c (the empty text becomes c).
std::string StringEnsureTrailingChar(std::string text, char c);
// The text without the run of c at its end.
std::string StringTrimTrailingChar(std::string text, char c);
// The path without the run of '\' and '/' at its end ("/" becomes "").
std::string PathTrimTrailingSeparators(std::string path);
// Every '\' turned into '/': the form the file system takes.
std::string PathToPosix(std::string path);
// Every '/' turned into '\': the installer's internal form.
std::string PathToWindows(std::string path);
// The volume part of a path of either form, in the file-system form ("/", "/Volumes/Disc 1/");
// "<unknown>" for a relative path.
std::string PathGetRoot(std::string path);
// Every byte through the ASCII upper-case fold; bytes of 128 and more stay.
std::string StringToUpper(std::string text);
// Two lower-case hexadecimal digits per byte, high nibble first.
std::string StringToHex(std::string bytes);
// For file URLs: '"', '{', '}', '<', '>', '%', '#', '?', bytes below 33 and bytes of 128 and more
// become '%' and two lower-case hexadecimal digits. '#' and '?' are escaped because in a URL they
// would end the path, and names of files may hold them.
std::string URLEscape(std::string text);
// '"', '&', '<' and '>' as entities; safe in double-quoted attribute values and element text.
std::string XMLEscape(std::string text);
// The text without its bytes below 32 other than the tab, for a line of an XML file: XML 1.0
// cannot carry most of them even as references, and a line break would split the line.
std::string XMLLineText(std::string text);
// One wide character per UTF-8 character, so that text cut to a width in wide characters never
// splits a character; a byte that starts no valid UTF-8 sequence becomes one wide character of
// its own (the byte widened as a signed char). WideToString is the inverse: a string taken
// through both comes back unchanged.
std::wstring StringToWide(std::string text);
std::string WideToString(std::wstring text);
// The size as localised decimal megabytes ("{%.1fMB}") or, above 999,999,999 bytes, gigabytes
// ("{%.1fGB}"); "--" for 0 when dashForZero is set.
std::string FormatByteSize(uint64_t size, bool dashForZero);

}  // namespace Corvanta::Installer
