// The plugin's classes, methods, properties, events and constants as a host
// program sees them. Each text exists here only: the plugin builds its
// declaration tables from these handles, and the tool, the tests, the
// fuzzers and the benchmarks call the plugin through them. A method handle's
// signature is its entry function's C type, object or file first.
#pragma once

#include "pngzux/handles.h"

namespace pngzux {

// A shared method of all three classes.
constexpr SharedMethod<REALstring()> kPNGLibVersion{"PNGLibVersion as string"};
// Has the two-argument form of REALeventHandler, the object and then the message, and declares no
// result. A handler can therefore only take note of the message, while a Progress handler can
// answer.
constexpr Event kErrorEvent{"Error(msg as string)"};
constexpr Event kWarningEvent{"Warning(msg as string)"};
// Raised by the reader and the writer about every 1% of the rows; a handler
// returning true cancels the running call.
constexpr Event kProgressEvent{"Progress(done as Integer, total as Integer) as Boolean"};

// The frame ops, constants of both classes (fcTL's values).
namespace frame {
// The three dispose values say what happens to the frame's area before the next frame is drawn: 0
// leaves it, 1 clears it to transparent black, 2 puts back what was there before the frame. They
// go into the dispose argument of WriteFrame and come back through ReadFrameControl.
constexpr Constant kDisposeNone{"DisposeNone = 0"};
constexpr Constant kDisposeBackground{"DisposeBackground = 1"};
constexpr Constant kDisposePrevious{"DisposePrevious = 2"};
// Source replaces the area's pixels, alpha included; over composites the frame onto them. 0 is a
// legal value for both dispose and blend, so a zero cannot be read as "not set".
constexpr Constant kBlendSource{"BlendSource = 0"};
constexpr Constant kBlendOver{"BlendOver = 1"};
}  // namespace frame

namespace writer {

constexpr const char* kClass = "PNGWriterZUX";
using pngzux::kPNGLibVersion;

// Unit takes one of the kResolution values below and decides how the two numbers before it are
// read. All three are plain integers, so the compiler does not notice a wrong order;
// ReadResolution uses the same one.
constexpr Method<bool(REALobject, RBInteger, RBInteger, RBInteger)> kSetResolution{
    "SetResolution(ResolutionHorizontal as integer, ResolutionVertical as integer, Unit as integer) "
    "as boolean"};
// PNG defines the rendering intents 0 to 3, and 0 (perceptual) is a real choice, not a missing
// value.
constexpr Method<bool(REALobject, RBInteger)> kSetsRGB{"SetsRGB(intent as integer) as boolean"};
// PNG defines a single compression method for the profile, number 0 (deflate). The type is an
// integer between two strings, so name and profile can be swapped without a compile error.
constexpr Method<bool(REALobject, REALstring, RBInteger, REALstring)> kSetICCProfile{
    "SetICCProfile(name as string, CompressionType as integer, Profile as string) as boolean"};
// The default stands in the declaration text, for the host's language alone. The C type still has
// the parameter, so a C++ caller going through the handle must pass 0.0 itself. The same holds for
// each default in this header.
constexpr Method<bool(REALobject, double)> kSetGamma{"SetGamma(gamma as double = 0.0) as boolean"};
constexpr Method<bool(REALobject, REALfolderItem)> kOpenWriteDestination{
    "OpenWriteDestination(file as folderitem) as boolean"};
// Returns nothing, unlike WriteRows, so the call itself does not tell the caller whether the row
// was written.
constexpr Method<void(REALobject, REALmemoryBlock)> kWriteRow{"WriteRow(row as memoryblock)"};
constexpr Method<REALstring(REALobject)> kFinish{"Finish as string"};
constexpr Method<void(REALobject)> kCloseDestination{"CloseDestination"};
constexpr Method<bool(REALobject)> kWriteInfo{"WriteInfo as boolean"};
constexpr Method<bool(REALobject)> kWriteRows{"WriteRows as boolean"};
constexpr Method<bool(REALobject)> kWriteEnd{"WriteEnd as boolean"};
constexpr Method<bool(REALobject)> kSetPalette{"SetPalette as boolean"};
constexpr Method<bool(REALobject)> kSetAlphas{"SetAlphas as boolean"};
// Width, height, depth and color type are not arguments; the class has properties for them. Filter
// and Compression default to -1, which is not the same as passing 0: both arrive as given, and the
// entry function sees two different numbers.
constexpr Method<bool(REALobject, bool, RBInteger, RBInteger)> kSetHeader{
    "SetHeader(Interlace as boolean = false, Filter as integer = -1, Compression as Integer = -1) as "
    "boolean"};
// A PNG palette holds at most 256 entries, and no more than the bit depth can index: 16 colors at
// 4 bits, for example.
constexpr Method<bool(REALobject, REALarrayColor)> kSetPaletteData{
    "SetPaletteData(colors() as color) as boolean"};
// Alphas come first and colors second. The FolderItem methods kSave8BitAlpha5 and kSave8BitAlpha7
// take them the other way round, so arguments cannot be copied from one call to the other.
constexpr Method<bool(REALobject, REALarrayInteger, REALarrayColor)> kSetAlphaData{
    "SetAlphaData(alphas() as integer, colors() as color) as boolean"};
// The mask is optional for host code only. A C++ caller passes null for "nil".
constexpr Method<bool(REALobject, REALpicture, REALpicture)> kSetRGBPicture{
    "SetRGBPicture(pict as picture, mask as picture = nil) as boolean"};
constexpr Method<bool(REALobject, REALpicture, REALpicture)> kSetGrayPicture{
    "SetGrayPicture(pict as picture, mask as picture = nil) as boolean"};
constexpr Method<bool(REALobject, REALarrayMemoryBlock)> kSetRows{
    "SetRows(rows() as memoryblock) as boolean"};
constexpr Method<bool(REALobject, REALpicture)> kSetPalettePicture{
    "SetPalettePicture(pict as picture) as boolean"};
// PNG limits a text keyword to 1 to 79 bytes. There is no parameter for a language, although the
// reader can report one with TextLanguage.
constexpr Method<bool(REALobject, REALstring, REALstring, bool)> kAddText{
    "AddText(key as string, value as string, compress as boolean = false) as boolean"};
constexpr Method<bool(REALobject, REALstring)> kSetExif{"SetExif(data as string) as boolean"};
constexpr Method<bool(REALobject, REALstring)> kSetTime{"SetTime(time as string) as boolean"};
constexpr Method<bool(REALobject)> kSetTimeNow{"SetTimeNow as boolean"};
constexpr Method<bool(REALobject, RBColor)> kSetBackground{"SetBackground(c as color) as boolean"};
// A plays value of 0, the default, means endless repetition in an animated PNG, not "never
// played". defaultImageHidden has the opposite sense of the reader's DefaultImageIsFrame.
constexpr Method<bool(REALobject, RBInteger, RBInteger, bool)> kSetAnimation{
    "SetAnimation(frames as integer, plays as integer = 0, defaultImageHidden as boolean = false) as "
    "boolean"};
// The defaults 0 and 0 for dispose and blend equal DisposeNone and BlendSource. The delay is a
// double here, but the file format stores it as a fraction of two 16-bit integers, so 0.1 has to
// become something like 1/10. It sits between integer parameters, and changing its place changes
// the calling convention.
constexpr Method<bool(REALobject, RBInteger, RBInteger, double, RBInteger, RBInteger)> kWriteFrame{
    "WriteFrame(x as integer = 0, y as integer = 0, delay as double = 0.1, dispose as integer = 0, blend as "
    "integer = 0) as boolean"};
// The numbers are the code points of the video signal standard H.273: primaries 9 with transfer 16
// is BT.2020 color with the PQ curve. Matrix defaults to 0 because PNG stores RGB, for which 0 is
// the value the format requires.
constexpr Method<bool(REALobject, RBInteger, RBInteger, RBInteger, bool)> kSetCICP{
    "SetCICP(primaries as integer, transfer as integer, matrix as integer = 0, fullRange as boolean = true) "
    "as "
    "boolean"};
// Ten doubles in a row, so a swapped pair compiles. The order is red, green, blue, white, each x
// before y, then the maximum luminance before the minimum. The PNG chunk stores integers in steps
// of 0.00002 for the coordinates and 0.0001 cd/m² for luminance: a red x of 0.708 is 35400 there.
constexpr Method<bool(REALobject, double, double, double, double, double, double, double, double, double,
                      double)>
    kSetMasteringDisplay{
        "SetMasteringDisplay(redX as double, redY as double, greenX as double, greenY as double, blueX as "
        "double, "
        "blueY as double, whiteX as double, whiteY as double, maxLuminance as double, minLuminance as "
        "double) as "
        "boolean"};
constexpr Method<bool(REALobject, double, double)> kSetContentLightLevel{
    "SetContentLightLevel(maxCLL as double, maxFALL as double) as boolean"};

// The template argument and the type text must describe the same type. The host's property setters
// look a property up by name and type and answer false when the object has none that fits.
constexpr Property<RBInteger> kWidth{"Width", "Integer"};
constexpr Property<RBInteger> kHeight{"Height", "Integer"};
constexpr Property<RBInteger> kBpc{"bpc", "Integer"};
// Takes the kType values below, which are PNG's own color type numbers.
constexpr Property<RBInteger> kType{"Type", "Integer"};
// A property in this class; the reader offers its RowBytes as a method, so the two need different
// kinds of handle.
constexpr Property<RBInteger> kRowbytes{"Rowbytes", "Integer"};
// Threads that compress the image data in WriteRows and convert pictures in
// the picture loaders (0 automatic, 1 none).
constexpr Property<RBInteger> kThreads{"Threads", "Integer"};
// More threads than this are never started, whatever Threads asks.
constexpr RBInteger kMaxThreads = 64;
constexpr Property<RBInteger> kBitDepth{"BitDepth", "Integer"};

namespace constant {
constexpr Constant kResolutionUnknown{"ResolutionUnknown = 0"};
constexpr Constant kResolutionMeter{"ResolutionMeter = 1"};
// PNG itself knows only units 0 and 1, so a value in dots per inch has to be converted before it
// can be stored: 72 dpi is 72 / 0.0254, about 2835 pixels per meter.
constexpr Constant kResolutionDPI{"ResolutionDPI = 2"};
// The type numbers are sums of bits: 1 palette, 2 color, 4 alpha. So RGB is 2, RGBA 2 + 4 = 6,
// gray with alpha 4, and palette 1 + 2 = 3. 1 and 5 are not valid types.
constexpr Constant kTypeGray{"TypeGray = 0"};
constexpr Constant kTypePalette{"TypePalette = 3"};
constexpr Constant kTypeRGB{"TypeRGB = 2"};
constexpr Constant kTypeRGBA{"TypeRGBA = 6"};
constexpr Constant kTypeGrayA{"TypeGrayA = 4"};
}  // namespace constant

// The constants' values.
constexpr std::intptr_t kResolutionUnknown = constant::kResolutionUnknown.Value();
// Value() gets its number from the declaration text, here 1 from "ResolutionMeter = 1", at compile
// time. Editing the text is thus enough to change both what the host sees and what C++ code uses.
// The same name inside namespace constant is the handle, not the number.
constexpr std::intptr_t kResolutionMeter = constant::kResolutionMeter.Value();
constexpr std::intptr_t kResolutionDPI = constant::kResolutionDPI.Value();
constexpr std::intptr_t kTypeGray = constant::kTypeGray.Value();
constexpr std::intptr_t kTypeRGB = constant::kTypeRGB.Value();
constexpr std::intptr_t kTypePalette = constant::kTypePalette.Value();
constexpr std::intptr_t kTypeGrayA = constant::kTypeGrayA.Value();
constexpr std::intptr_t kTypeRGBA = constant::kTypeRGBA.Value();

}  // namespace writer

namespace reader {

constexpr const char* kClass = "PNGReaderZUX";
using pngzux::kPNGLibVersion;

// Has the same C type as kOpenData. Using one handle for the other compiles, and only the
// declaration text tells them apart.
constexpr Method<bool(REALobject, REALstring)> kOpenSpecialData{"OpenSpecialData(data as string) as boolean"};
constexpr Method<REALpicture(REALobject)> kCombine{"CombinePictureWithMask as picture"};
// The two defaults differ: an omitted gamma arrives as 0.0, an omitted ScreenGamma as -1.0. That
// keeps an omitted ScreenGamma distinct from an explicit 0.0.
constexpr Method<bool(REALobject, double, double)> kApplyOptions{
    "ApplyOptions(gamma as double = 0.0, ScreenGamma as double = -1.0) as boolean"};
constexpr Method<bool(REALobject, REALfolderItem)> kOpenFile{"OpenFile(file as folderitem) as boolean"};
constexpr Method<bool(REALobject, REALstring)> kOpenData{"OpenData(data as string) as boolean"};
constexpr Method<bool(REALobject, REALfolderItem, REALstring)> kOpen{
    "Open(file as folderitem, data as string) as boolean"};
// The result is only a boolean; pictures are exposed through the Pict and Mask properties.
constexpr Method<bool(REALobject)> kReadPicture{"ReadPicture as boolean"};
constexpr Method<RBInteger(REALobject)> kRowBytes{"RowBytes as integer"};
// ReadRow is overloaded for the host: this form returns a memory block, the next one takes the
// caller's block and returns a boolean. C++ constants cannot share a name, hence the longer handle
// name.
constexpr Method<REALmemoryBlock(REALobject)> kReadRowNew{"ReadRow as memoryblock"};
constexpr Method<bool(REALobject, REALmemoryBlock)> kReadRow{"ReadRow(mem as memoryblock) as boolean"};
constexpr Method<bool(REALobject, REALmemoryBlock)> kReadRowMaskOnly{
    "ReadRowMaskOnly(mem as memoryblock) as boolean"};
constexpr Method<bool(REALobject, REALmemoryBlock)> kReadRowAlphaOnly{
    "ReadRowAlphaOnly(mem as memoryblock) as boolean"};
// A byref parameter becomes a pointer in the C type, so the caller supplies a variable for each.
// Name, compression and profile stand in the same order as in SetICCProfile.
constexpr Method<bool(REALobject, REALstring*, RBInteger*, REALstring*)> kReadICCProfile{
    "ReadICCProfile(byref name as string, byref compression as integer, byref profile as string) "
    "as boolean"};
// Intent 0 is a valid answer, so look at the boolean result and not at the intent to learn whether
// the call succeeded.
constexpr Method<bool(REALobject, RBInteger*)> kReadsRGBTag{
    "ReadsRGBTag(byref file_srgb_intent as integer) as boolean"};
constexpr Method<bool(REALobject, RBInteger*, RBInteger*, RBInteger*)> kReadResolution{
    "ReadResolution(byref horizontal as integer, byref vertical as integer, byref unit as "
    "integer) as boolean"};
constexpr Method<double(REALobject)> kFileGamma{"FileGamma as double"};
// Key, value and language are fetched by separate calls, so the same index has to be passed to all
// three to get the parts of one entry.
constexpr Method<RBInteger(REALobject)> kTextCount{"TextCount as integer"};
constexpr Method<REALstring(REALobject, RBInteger)> kTextKey{"TextKey(index as integer) as string"};
constexpr Method<REALstring(REALobject, RBInteger)> kTextValue{"TextValue(index as integer) as string"};
constexpr Method<REALstring(REALobject, RBInteger)> kTextLanguage{"TextLanguage(index as integer) as string"};
constexpr Method<REALstring(REALobject)> kReadExif{"ReadExif as string"};
constexpr Method<REALstring(REALobject)> kReadTime{"ReadTime as string"};
// Black is a legal background, so the color alone cannot signal failure; the boolean does.
constexpr Method<bool(REALobject, RBColor*)> kReadBackground{"ReadBackground(byref c as color) as boolean"};
// Animated PNG: a still image is an animation of one frame.
constexpr Method<RBInteger(REALobject)> kFrameCount{"FrameCount as integer"};
constexpr Method<RBInteger(REALobject)> kPlayCount{"PlayCount as integer"};
constexpr Method<bool(REALobject)> kDefaultImageIsFrame{"DefaultImageIsFrame as boolean"};
constexpr Method<bool(REALobject)> kReadFrame{"ReadFrame as boolean"};
constexpr Method<bool(REALobject)> kNextFrame{"NextFrame as boolean"};
// Eight pointers of one type, so the order matters: x and y come before width and height, the
// reverse of the fcTL chunk. The delay is numerator over denominator in seconds, 1 and 10 giving
// 0.1. The format defines a denominator of 0 as 100, so code that divides must handle it first.
constexpr Method<bool(REALobject, RBInteger*, RBInteger*, RBInteger*, RBInteger*, RBInteger*, RBInteger*,
                      RBInteger*, RBInteger*)>
    kReadFrameControl{
        "ReadFrameControl(byref x as integer, byref y as integer, byref width as integer, byref height as "
        "integer, byref delayNumerator as integer, byref delayDenominator as integer, byref dispose as "
        "integer, byref blend as integer) as boolean"};
constexpr Method<double(REALobject)> kFrameDelay{"FrameDelay as double"};
// The HDR chunks.
constexpr Method<bool(REALobject, RBInteger*, RBInteger*, RBInteger*, bool*)> kReadCICP{
    "ReadCICP(byref primaries as integer, byref transfer as integer, byref matrix as integer, byref "
    "fullRange as boolean) as boolean"};
// The same ten values in the same order as the writer's SetMasteringDisplay, each through a
// pointer.
constexpr Method<bool(REALobject, double*, double*, double*, double*, double*, double*, double*, double*,
                      double*, double*)>
    kReadMasteringDisplay{
        "ReadMasteringDisplay(byref redX as double, byref redY as double, byref greenX as double, byref "
        "greenY as double, byref blueX as double, byref blueY as double, byref whiteX as double, byref "
        "whiteY as double, byref maxLuminance as double, byref minLuminance as double) as boolean"};
constexpr Method<bool(REALobject, double*, double*)> kReadContentLightLevel{
    "ReadContentLightLevel(byref maxCLL as double, byref maxFALL as double) as boolean"};

constexpr Property<RBInteger> kWidth{"Width", "Integer"};
constexpr Property<RBInteger> kHeight{"Height", "Integer"};
constexpr Property<RBInteger> kInterlaceType{"InterlaceType", "Integer"};
constexpr Property<RBInteger> kColorType{"ColorType", "Integer"};
constexpr Property<RBInteger> kBitDepth{"BitDepth", "Integer"};
constexpr Property<RBInteger> kInterlacing{"Interlacing", "Integer"};
constexpr Property<REALpicture> kMask{"Mask", "Picture"};
constexpr Property<REALpicture> kPict{"Pict", "Picture"};
constexpr Property<bool> kSwapRB{"SwapRB", "Boolean"};
constexpr Property<REALstring> kSourceData{"SourceData", "String"};
constexpr Property<REALfolderItem> kSourceFile{"SourceFile", "FolderItem"};
// A property here, but an argument of the one-call functions that read a PNG.
constexpr Property<bool> kAllowDamaged{"AllowDamaged", "Boolean"};
constexpr Property<bool> kKeep16Bit{"Keep16Bit", "Boolean"};
// The four Max properties exist on the reader object only; the one-call functions have no
// parameters for such limits.
constexpr Property<RBInteger> kMaxWidth{"MaxWidth", "Integer"};
constexpr Property<RBInteger> kMaxHeight{"MaxHeight", "Integer"};
constexpr Property<RBInteger> kMaxChunkBytes{"MaxChunkBytes", "Integer"};
constexpr Property<RBInteger> kMaxMetadataBytes{"MaxMetadataBytes", "Integer"};
// Threads that decode a file or a string: 0 automatic, 1 the calling thread
// alone, 2 or more a second thread that inflates the image data.
constexpr Property<RBInteger> kThreads{"Threads", "Integer"};

}  // namespace reader

// What the one-call functions return.
namespace picture {

constexpr const char* kClass = "PNGPictureZUX";
using pngzux::kPNGLibVersion;

// Same text and C type as the reader's kCombine, and both take a plain REALobject. The compiler
// cannot tell whether the object is of the right class.
constexpr Method<REALpicture(REALobject)> kCombine{"CombinePictureWithMask as picture"};

constexpr Property<RBInteger> kWidth{"Width", "Integer"};
constexpr Property<RBInteger> kHeight{"Height", "Integer"};
constexpr Property<REALpicture> kMask{"Mask", "Picture"};
constexpr Property<REALpicture> kPict{"Pict", "Picture"};

namespace constant {
// Here the k belongs to the name the host program sees. The value equals the 0.0 that the optional
// gamma parameters default to.
constexpr Constant kDefaultGamma{"kDefaultGamma = 0"};
}  // namespace constant

}  // namespace picture

// Global methods, named after their argument counts where overloaded.
namespace global {

// Gamma is a single, so the C type has float where the class methods have double. The two are
// passed differently and must match the text exactly. The result is a PNGPictureZUX object, while
// kStringToPicture returns a picture directly.
constexpr GlobalMethod<REALobject(REALstring, float, bool)> kStringToPNGPicture{
    "PNGStringToPNGPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as PNGPictureZUX"};
constexpr GlobalMethod<REALpicture(REALstring, float, bool)> kStringToPicture{
    "PNGStringToPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as picture"};
constexpr GlobalMethod<REALstring(REALpicture, float)> kPictureToString2{
    "PictureToPNGStringZUX(pic as picture, gamma as single = 0.0) as string"};
constexpr GlobalMethod<REALstring(REALpicture, REALpicture, float)> kPictureToString3{
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single = 0.0) as string"};
// Gamma has no default in the two longer overloads, unlike the shorter ones. With defaults
// throughout, a call with just a picture would fit more than one declaration.
constexpr GlobalMethod<REALstring(REALpicture, float, bool, RBInteger)> kPictureToString4{
    "PictureToPNGStringZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as "
    "integer) as string"};
constexpr GlobalMethod<REALstring(REALpicture, REALpicture, float, bool, RBInteger)> kPictureToString5{
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single, Interlace as "
    "Boolean, FilterType as integer) as string"};

}  // namespace global

// FolderItem extension methods; the number counts the entry's arguments,
// the FolderItem itself included.
namespace folderitem {

constexpr const char* kClass = "Folderitem";

// The text lists two parameters and the C type three, because the file is the object the method is
// called on and arrives first.
constexpr ExtensionMethod<REALobject(REALfolderItem, float, bool)> kOpenAsPNG{
    "OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, float)> kSaveAsPNG3{
    "SaveAsPNGZUX(pic as picture, gamma as single = 0.0) as boolean"};
// Counted as file, picture, mask and gamma. kSaveAsPNG5 has no mask but adds interlace and filter,
// so a higher number does not mean the same arguments plus one.
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALpicture, float)> kSaveAsPNG4{
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single = 0.0) as boolean"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, float, bool, RBInteger)> kSaveAsPNG5{
    "SaveAsPNGZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as integer) "
    "as boolean"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALpicture, float, bool, RBInteger)> kSaveAsPNG6{
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALarrayColor, float)> kSave8Bit4{
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single = 0.0) as boolean"};
// The alpha forms have a host name of their own instead of overloading SaveAs8BitPNGZUX. Colors
// come before alphas.
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALarrayColor, REALarrayInteger, float)>
    kSave8BitAlpha5{
        "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
        "single = 0.0) as boolean"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALarrayColor, float, bool, RBInteger)>
    kSave8Bit6{
        "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single, Interlace as Boolean, "
        "FilterType as integer) as boolean"};
constexpr ExtensionMethod<bool(REALfolderItem, REALpicture, REALarrayColor, REALarrayInteger, float, bool,
                               RBInteger)>
    kSave8BitAlpha7{
        "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
        "single, Interlace as Boolean, FilterType as integer) as boolean"};

}  // namespace folderitem
}  // namespace pngzux
