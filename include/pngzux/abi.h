// The binary contract between the plugin and its host: handle types, the
// declaration records the host reads, and the records the host fills in for
// strings, arrays and pictures. Every record word is pointer-sized, so a
// 32-bit build has exactly the classic 32-bit layout; code takes offsets
// from offsetof, never from literals.
#pragma once

#include <cstddef>
#include <cstdint>

// RBInteger and the opaque, reference-counted host handles.
#include "pngzux/host_types.h"

extern "C" {

// A declaration-record word.
typedef uintptr_t RBWord;
// Text-encoding tag of a host string.
typedef uint32_t RBEncoding;

// A class as "pluginObjectType" answers it.
typedef void* REALobjectType;

enum : RBEncoding {
  kEncodingMacRoman = 0x0000,
  kEncodingASCII = 0x0600,
  kEncodingUTF8 = 0x08000100,
  kEncodingNone = 0xFFFF,
};

// ---- Declaration records (current layout, class-definition versions 10-13)

struct REALmethodDefinition {  // 6 words
  void* function;
  void* setterFunction;
  const char* declaration;
  RBWord flags;
  RBWord reserved4;
  RBWord reserved5;
};

struct REALproperty {  // 12 words
  const char* group;   // "" at least: hosts expect a string
  const char* name;
  const char* type;
  RBWord flags;
  void* getter;  // kStandardAccess: the host reads the field itself
  void* setter;
  RBInteger param;  // byte offset of the field for standard access
  RBWord reserved7;
  RBWord reserved8;
  RBWord reserved9;
  RBWord reserved10;
  RBWord reserved11;
};

struct REALconstant {       // 5 words
  const char* declaration;  // "name = value"
  RBWord reserved1;
  RBWord flags;
  RBWord reserved3;
  RBWord reserved4;
};

struct REALevent {  // 4 words
  const char* declaration;
  RBWord hostSlot;  // filled in by the host when it takes the class
  RBWord reserved2;
  RBWord reserved3;
};

struct REALclassDefinition {  // 29 words
  RBWord version;
  const char* name;
  RBWord reserved2;
  RBInteger dataSize;
  RBWord hostSlot;  // byte offset of the instance data, written by the host
  void (*constructor)(REALobject);
  void (*destructor)(REALobject);
  REALproperty* properties;
  RBInteger propertyCount;
  REALmethodDefinition* methods;
  RBInteger methodCount;
  REALevent* events;
  RBInteger eventCount;
  RBWord reserved13;
  RBWord reserved14;
  RBWord reserved15;
  RBWord reserved16;
  RBWord reserved17;
  REALconstant* constants;
  RBInteger constantCount;
  RBWord flags;
  REALproperty* sharedProperties;
  RBInteger sharedPropertyCount;
  REALmethodDefinition* sharedMethods;
  RBInteger sharedMethodCount;
  RBWord reserved25;
  RBWord reserved26;
  RBWord reserved27;
  RBWord reserved28;
};

struct REALmoduleDefinition {  // 24 words, zero-filled
  RBWord version;
  const char* name;
  REALmethodDefinition* methods;
  RBInteger methodCount;
  RBWord reserved[20];
};

// ---- Older layout (class-definition version 9): the trailing words go.

struct REALmethodDefinition9 {  // 4 words
  void* function;
  void* setterFunction;
  const char* declaration;
  RBWord flags;
};

struct REALproperty9 {  // 10 words
  const char* group;
  const char* name;
  const char* type;
  RBWord flags;
  void* getter;
  void* setter;
  RBInteger param;
  RBWord reserved7;
  RBWord reserved8;
  RBWord reserved9;
};

struct REALconstant9 {  // 3 words
  const char* declaration;
  RBWord reserved1;
  RBWord flags;
};

struct REALevent9 {  // 2 words
  const char* declaration;
  RBWord hostSlot;
};

// Words 0-24 of the current class record; words 16 and 17 are always 0.
struct REALclassDefinition9 {  // 25 words
  RBWord version;
  const char* name;
  RBWord reserved2;
  RBInteger dataSize;
  RBWord hostSlot;
  void (*constructor)(REALobject);
  void (*destructor)(REALobject);
  REALproperty9* properties;
  RBInteger propertyCount;
  REALmethodDefinition9* methods;
  RBInteger methodCount;
  REALevent9* events;
  RBInteger eventCount;
  RBWord reserved13;
  RBWord reserved14;
  RBWord reserved15;
  RBWord reserved16;
  RBWord reserved17;
  REALconstant9* constants;
  RBInteger constantCount;
  RBWord flags;
  REALproperty9* sharedProperties;
  RBInteger sharedPropertyCount;
  REALmethodDefinition9* sharedMethods;
  RBInteger sharedMethodCount;
};

#define kStandardAccess ((void*)(intptr_t)-1)

// Declaration flags. A standard property is marked by kStandardAccess as
// getter and setter, not by a flag.
enum : RBWord {
  kFlagRuntimeOnly = 0x2,  // property (or target) only at run time
  kFlagConsole = 0x4,      // console safe: usable in every kind of application
  kFlagConsoleOnly = 0x8,
  kFlagGlobalScope = 0x10,  // what every module member carries
  kFlagWebOnly = 0x100,
  kFlagDesktop = 0x200,
  kFlagIOS = 0x400,
  // Deferred forms of kFlagConsole and kFlagConsoleOnly: folded into them
  // on hosts that know them, dropped on older ones.
  kFlagConsoleDeferred = 0x40000,
  kFlagConsoleOnlyDeferred = 0x80000,
};

// ---- Records the host fills in

// Host string record as hosts before 2016.0 lay it out.
struct REALstringRecord {
  RBWord refCount;
  const char* bytesMinusOne;  // one byte before the first text byte
  RBWord reserved2;
  RBInteger length;
  RBEncoding encoding;
};

// Host array record as hosts before 2016.0 lay it out: word 7, when not
// null, is the element storage (elements of the element type's natural size:
// RBColor, RBInteger or an object pointer; 32 bits each on a 32-bit host).
struct REALarrayRecord {
  RBWord words[7];
  void* elements;
};

// "PluginGetStringData" result: five words, bytes and count first.
struct REALstringData {
  const void* data;
  RBInteger length;
  RBEncoding encoding;
  RBWord reserved3;
  RBWord reserved4;
};

struct REALpictureDescription {  // 24 bytes on a 32-bit host
  uint32_t kind;                 // the kind asked for: which of the host's records data is
  void* data;
  int32_t width;
  int32_t height;
  int32_t reserved16;
  bool reserved20;
};

// Handler instance of an event: handler(object, message).
typedef void (*REALeventHandler)(REALobject, REALstring);

// ---- Host entry points, by the name the resolver answers, as the host
// exports them. The plugin never links them: it looks each one up by name.
typedef void* (*REALResolver)(const char* name);

// How a plugin library makes its one entry point, REALPluginMain(resolver),
// visible to the host: a DLL export on Windows (the default cdecl convention
// at both widths), default visibility elsewhere (the rest is hidden).
#if defined(_WIN32)
#define PNGZUX_PLUGIN_EXPORT __declspec(dllexport)
#else
#define PNGZUX_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

typedef double (*REALGetRBVersionProc)(void);
typedef void (*RegisterPluginVersionProc)(RBInteger version);
typedef void (*PluginRegisterClassProc)(REALclassDefinition*);  // also ...ClassExtension
typedef void (*PluginRegisterModuleProc)(REALmoduleDefinition*);
typedef void (*PluginRegisterMethodProc)(REALmethodDefinition*);
typedef void (*REALLockObjectProc)(REALobject);  // and REALUnlockObject
typedef void (*REALLockStringProc)(REALstring);  // and REALUnlockString
typedef REALobject (*PluginNewInstanceProc)(const char* className);
typedef REALeventHandler (*GetEventInstanceProc)(REALobject, RBWord hostSlot);
typedef void (*RuntimeRaiseExceptionProc)(REALobject);
// The setters answer false when the object has no such property of that type.
typedef RBBoolean (*REALSetPropValueStringProc)(REALobject, const char* name, REALstring);
typedef RBBoolean (*REALSetPropValueIntegerProc)(REALobject, const char* name, RBInteger);
typedef RBBoolean (*REALSetPropValueDoubleProc)(REALobject, const char* name, double);
typedef RBBoolean (*REALGetPropValueBoolProc)(REALobject, const char* name, RBBoolean* out);
typedef bool (*REALGetPropValueIntegerProc)(REALobject, const char* name, RBInteger* out);
typedef bool (*REALGetPropValueDoubleProc)(REALobject, const char* name, double* out);
typedef long (*REALGetPropValueStringProc)(REALobject, const char* name, REALstring* out);
// Runs callback(data) inside the host's exception handler; the exception
// raised in it (one reference for the caller), or null.
typedef REALobject (*REALCallFunctionWithExceptionHandlerProc)(void (*callback)(void*), void* data);
typedef REALobjectType (*pluginObjectTypeProc)(const char* className);
typedef void* (*REALLoadObjectMethodProc)(REALobject, const char* declaration);
typedef void* (*REALLoadGlobalMethodProc)(const char* module, const char* declaration);
typedef REALstring (*REALBuildStringProc)(const void* bytes, RBInteger count);
typedef void (*REALSetStringEncodingProc)(REALstring, RBEncoding);
typedef RBEncoding (*REALGetStringEncodingProc)(REALstring);
typedef REALstring (*REALConvertStringProc)(REALstring, RBEncoding);  // new reference
typedef const char* (*StringGetCStringProc)(REALstring);
typedef bool (*PluginGetStringDataProc)(REALstring, RBEncoding, REALstringData*);
typedef void (*PluginDisposeStringDataProc)(REALstringData*);
typedef RBInteger (*RuntimeUBoundProc)(REALarray);
typedef RBColor (*ColorArrayGetter)(REALarray, RBInteger index);
typedef RBInteger (*IntegerArrayGetter)(REALarray, RBInteger index);
typedef REALobject (*ObjectArrayGetter)(REALarray, RBInteger index);  // new reference
typedef void* (*ArrayGetProcProc)(REALarray);  // Plugin{Color,Integer,Object}ArrayGetProc
typedef REALmemoryBlock (*newMemoryBlockProc)(RBInteger size);
typedef void* (*memoryBlockGetPtrProc)(REALmemoryBlock);
typedef RBInteger (*memoryBlockGetSizeProc)(REALmemoryBlock);  // our own bounds query
typedef REALpicture (*newPictureProc)(RBInteger width, RBInteger height, RBInteger depth);
typedef REALpicture (*REALGetPictureMaskProc)(REALpicture, bool create);  // new reference
typedef REALgraphics (*pluginPictureGraphicsGetterProc)(REALpicture);     // new reference
// A 1-byte boolean (signed char in the SDK): any byte but 0 is true.
typedef signed char (*REALLockPictureDescriptionProc)(REALpicture, REALpictureDescription*, uint32_t kind);
typedef void (*unlockPictureDescriptionProc)(REALpicture);
typedef void (*REALPictureClearCacheProc)(REALpicture);
// "LenB( s as string ) as integer", found with REALLoadGlobalMethod.
typedef RBInteger (*LenBProc)(REALstring);
// Graphics.DrawPicture, found with REALLoadObjectMethod under kDrawPictureDeclaration.
typedef void (*DrawPictureProc)(REALgraphics, REALpicture, RBInteger x, RBInteger y, RBInteger w, RBInteger h,
                                RBInteger sx, RBInteger sy, RBInteger sw, RBInteger sh);

#define kDrawPictureDeclaration                                                               \
  "DrawPicture(Image as Picture, x as Integer, y as Integer, w as Integer, h as Integer, sx " \
  "as Integer = 0, sy as Integer = 0, sw as Integer = -10000, sh as Integer = -10000)"
#define kLenBDeclaration "LenB( s as string ) as integer"

}  // extern "C"
