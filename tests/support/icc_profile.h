// A small ICC profile that libpng accepts, for tests of iCCP chunks.
#pragma once

#include <string>

namespace pngtest {

// An RGB display profile header with the D50 illuminant, an empty tag table
// and 124 bytes that do not compress (the libpng here reads back a profile
// that inflates from very few bytes as "iCCP: too short"). 256 bytes.
std::string SmallIccProfile();

// A 3024-byte RGB profile that libpng takes for a known sRGB profile (the
// ICC's sRGB_IEC61966-2-1_noBPC.icc, which carries no MD5): its length,
// rendering intent, Adler-32 and CRC-32 are that profile's, made by choosing
// filler bytes. libpng reports it as an sRGB colour space with the warning
// "iCCP: out-of-date sRGB profile with no signature".
std::string SrgbLookalikeIccProfile();

}  // namespace pngtest
