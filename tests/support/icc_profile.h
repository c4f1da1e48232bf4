// A small ICC profile that libpng accepts, for tests of iCCP chunks.
#pragma once

#include <string>

namespace pngtest {

// An RGB display profile header with the D50 illuminant, an empty tag table
// and 124 bytes that do not compress (the libpng here reads back a profile
// that inflates from very few bytes as "iCCP: too short"). 256 bytes.
std::string SmallIccProfile();

}  // namespace pngtest
