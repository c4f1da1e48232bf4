// The host's handle types as a plugin call sees them: opaque, reference-
// counted pointers, and the host-native Integer (32 bits on a 32-bit host,
// 64 bits on a 64-bit host).
#pragma once

#include <cstdint>

extern "C" {

typedef intptr_t RBInteger;
// The host's Boolean in results of events and host calls: one byte.
typedef unsigned char RBBoolean;
// Host colour value: red in bits 16-23, green 8-15, blue 0-7.
typedef uint32_t RBColor;

struct REALobjectStruct;
struct REALstringStruct;
typedef REALobjectStruct* REALobject;
typedef REALstringStruct* REALstring;
typedef REALobject REALpicture;
typedef REALobject REALfolderItem;
typedef REALobject REALmemoryBlock;
typedef REALobject REALgraphics;
typedef REALobject REALarray;
typedef REALarray REALarrayInteger;
typedef REALarray REALarrayColor;
typedef REALarray REALarrayMemoryBlock;

}  // extern "C"

// A host colour from 8-bit red, green and blue, and its parts.
constexpr RBColor HostColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<RBColor>(red) << 16 | static_cast<RBColor>(green) << 8 | blue;
}
constexpr uint8_t RedOf(RBColor color) { return static_cast<uint8_t>(color >> 16); }
constexpr uint8_t GreenOf(RBColor color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t BlueOf(RBColor color) { return static_cast<uint8_t>(color); }
// Red, green and blue alone, whatever the host keeps in bits 24-31.
constexpr RBColor ColorBits(RBColor color) { return color & 0xFFFFFF; }
