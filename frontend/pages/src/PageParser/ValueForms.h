// The value forms of page attributes, read without undefined behaviour: the integers of atoi and
// of sscanf's "%d" saturated to 32 bits, hexadecimal colours, floats and flags. For values in
// range each answers what the C function would; a number that is missing leaves its field.
#pragma once
#include <cstdint>

#include "Corvanta/Frontend/Resources/Geometry.h"

namespace Corvanta::Frontend::Internal {

// Positions, offsets, sizes and widths are held within +-2^24 when read, so that no sum of the
// page geometry (a few of them and a picture's size) can leave 32 bits.
constexpr int32_t kMaxPageCoordinate = int32_t(1) << 24;
int32_t ClampCoordinate(int32_t value);

// atoi: white space, a sign and leading digits; 0 without digits.
int32_t ReadInteger(const char* text);
// sscanf of count "%d" separated by ',' into values: each read number is stored, the first that
// is missing (or a separator that is not ',') ends the scan and leaves the rest as they were.
// Returns how many were read.
int ScanIntegers(const char* text, int32_t* values, int count);
// The same for coordinates, each clamped (ClampCoordinate).
int ScanCoordinates(const char* text, int32_t* values, int count);
// "%d,%d" into a pair, clamped as a coordinate.
void ScanPair(const char* text, Vector2I& pair);
// "%x": white space, a sign, an optional 0x and hexadecimal digits, saturated to 32 bits; 0
// without digits.
uint32_t ReadHex(const char* text);
// A colour: ReadHex with the top byte forced to 0xFF (opaque).
uint32_t ReadColour(const char* text);
// sscanf of count "%f" separated by ','; as ScanIntegers.
int ScanFloats(const char* text, float* values, int count);
// "true" in any case.
bool ReadFlagTrue(const char* text);
// An integer that is not 0.
bool ReadFlagNonZero(const char* text);
// The ASCII upper case of a byte; bytes of 128 and more stay as they are.
uint8_t UpperAscii(char c);

}  // namespace Corvanta::Frontend::Internal
