// The plugin's classes and methods as a host program sees them: class names,
// the exact declaration texts the host looks methods up by, property names and
// constants. The tool and the tests call the plugin through these, and
// tests/unit/declarations_header_test.cpp checks them against the plugin's
// own tables.
#pragma once

#include <cstdint>

namespace pngzux {

// "PNGLibVersion as string" is a shared method of all three classes.
constexpr const char* kPNGLibVersion = "PNGLibVersion as string";
constexpr const char* kErrorEvent = "Error(msg as string)";
constexpr const char* kWarningEvent = "Warning(msg as string)";
// Raised by the reader and the writer about every 1% of the rows; a handler
// returning true cancels the running call.
constexpr const char* kProgressEvent = "Progress(done as Integer, total as Integer) as Boolean";

namespace writer {

constexpr const char* kClass = "PNGWriterZUX";
using pngzux::kPNGLibVersion;

constexpr const char* kSetResolution =
    "SetResolution(ResolutionHorizontal as integer, ResolutionVertical as integer, Unit as integer) "
    "as boolean";
constexpr const char* kSetsRGB = "SetsRGB(intent as integer) as boolean";
constexpr const char* kSetICCProfile =
    "SetICCProfile(name as string, CompressionType as integer, Profile as string) as boolean";
constexpr const char* kSetGamma = "SetGamma(gamma as double = 0.0) as boolean";
constexpr const char* kOpenWriteDestination = "OpenWriteDestination(file as folderitem) as boolean";
constexpr const char* kWriteRow = "WriteRow(row as memoryblock)";
constexpr const char* kFinish = "Finish as string";
constexpr const char* kCloseDestination = "CloseDestination";
constexpr const char* kWriteInfo = "WriteInfo as boolean";
constexpr const char* kWriteRows = "WriteRows as boolean";
constexpr const char* kWriteEnd = "WriteEnd as boolean";
constexpr const char* kSetPalette = "SetPalette as boolean";
constexpr const char* kSetAlphas = "SetAlphas as boolean";
constexpr const char* kSetHeader =
    "SetHeader(Interlace as boolean = false, Filter as integer = -1, Compression as Integer = -1) as "
    "boolean";
constexpr const char* kSetPaletteData = "SetPaletteData(colors() as color) as boolean";
constexpr const char* kSetAlphaData = "SetAlphaData(alphas() as integer, colors() as color) as boolean";
constexpr const char* kSetRGBPicture = "SetRGBPicture(pict as picture, mask as picture = nil) as boolean";
constexpr const char* kSetGrayPicture = "SetGrayPicture(pict as picture, mask as picture = nil) as boolean";
constexpr const char* kSetRows = "SetRows(rows() as memoryblock) as boolean";
constexpr const char* kSetPalettePicture = "SetPalettePicture(pict as picture) as boolean";
constexpr const char* kAddText =
    "AddText(key as string, value as string, compress as boolean = false) as boolean";
constexpr const char* kSetExif = "SetExif(data as string) as boolean";
constexpr const char* kSetTime = "SetTime(time as string) as boolean";
constexpr const char* kSetTimeNow = "SetTimeNow as boolean";
constexpr const char* kSetBackground = "SetBackground(c as color) as boolean";

constexpr const char* kMethods[] = {
    kSetResolution, kSetsRGB,       kSetICCProfile,  kSetGamma,       kOpenWriteDestination,
    kWriteRow,      kFinish,        kCloseDestination, kWriteInfo,    kWriteRows,
    kWriteEnd,      kSetPalette,    kSetAlphas,      kSetHeader,      kSetPaletteData,
    kSetAlphaData,  kSetRGBPicture, kSetGrayPicture, kSetRows,        kSetPalettePicture,
    kAddText,       kSetExif,       kSetTime,        kSetTimeNow,     kSetBackground,
};
constexpr const char* kSharedMethods[] = {kPNGLibVersion};
constexpr const char* kEvents[] = {kErrorEvent, kWarningEvent, kProgressEvent};

// Integer properties.
constexpr const char* kProperties[] = {"Width", "Height", "bpc", "Type", "Rowbytes", "BitDepth"};

// Constants, as declared and as values.
constexpr const char* kConstants[] = {
    "ResolutionUnknown = 0", "ResolutionMeter = 1", "ResolutionDPI = 2", "TypeGray = 0",
    "TypePalette = 3",       "TypeRGB = 2",         "TypeRGBA = 6",      "TypeGrayA = 4",
};
constexpr std::intptr_t kResolutionUnknown = 0;
constexpr std::intptr_t kResolutionMeter = 1;
constexpr std::intptr_t kResolutionDPI = 2;
constexpr std::intptr_t kTypeGray = 0;
constexpr std::intptr_t kTypeRGB = 2;
constexpr std::intptr_t kTypePalette = 3;
constexpr std::intptr_t kTypeGrayA = 4;
constexpr std::intptr_t kTypeRGBA = 6;

}  // namespace writer

namespace reader {

constexpr const char* kClass = "PNGReaderZUX";
using pngzux::kPNGLibVersion;

constexpr const char* kOpenSpecialData = "OpenSpecialData(data as string) as boolean";
constexpr const char* kCombine = "CombinePictureWithMask as picture";
constexpr const char* kApplyOptions =
    "ApplyOptions(gamma as double = 0.0, ScreenGamma as double = -1.0) as boolean";
constexpr const char* kOpenFile = "OpenFile(file as folderitem) as boolean";
constexpr const char* kOpenData = "OpenData(data as string) as boolean";
constexpr const char* kOpen = "Open(file as folderitem, data as string) as boolean";
constexpr const char* kReadPicture = "ReadPicture as boolean";
constexpr const char* kRowBytes = "RowBytes as integer";
constexpr const char* kReadRowNew = "ReadRow as memoryblock";
constexpr const char* kReadRow = "ReadRow(mem as memoryblock) as boolean";
constexpr const char* kReadRowMaskOnly = "ReadRowMaskOnly(mem as memoryblock) as boolean";
constexpr const char* kReadRowAlphaOnly = "ReadRowAlphaOnly(mem as memoryblock) as boolean";
constexpr const char* kReadICCProfile =
    "ReadICCProfile(byref name as string, byref compression as integer, byref profile as "
    "string) as boolean";
constexpr const char* kReadsRGBTag = "ReadsRGBTag(byref file_srgb_intent as integer) as boolean";
constexpr const char* kReadResolution =
    "ReadResolution(byref horizontal as integer, byref vertical as integer, byref unit as "
    "integer) as boolean";
constexpr const char* kFileGamma = "FileGamma as double";
constexpr const char* kTextCount = "TextCount as integer";
constexpr const char* kTextKey = "TextKey(index as integer) as string";
constexpr const char* kTextValue = "TextValue(index as integer) as string";
constexpr const char* kTextLanguage = "TextLanguage(index as integer) as string";
constexpr const char* kReadExif = "ReadExif as string";
constexpr const char* kReadTime = "ReadTime as string";
constexpr const char* kReadBackground = "ReadBackground(byref c as color) as boolean";

constexpr const char* kMethods[] = {
    kOpenSpecialData, kCombine,    kApplyOptions,    kOpenFile,         kOpenData,
    kOpen,            kReadPicture, kRowBytes,       kReadRowNew,       kReadRow,
    kReadRowMaskOnly, kReadRowAlphaOnly, kReadICCProfile, kReadsRGBTag,
    kReadResolution,  kFileGamma,  kTextCount,       kTextKey,          kTextValue,
    kTextLanguage,    kReadExif,   kReadTime,        kReadBackground,
};
constexpr const char* kSharedMethods[] = {kPNGLibVersion};
constexpr const char* kEvents[] = {kErrorEvent, kWarningEvent, kProgressEvent};
constexpr const char* kProperties[] = {
    "Width", "Height", "InterlaceType", "ColorType",  "BitDepth", "Interlacing",
    "Mask",  "Pict",   "SwapRB",        "SourceData", "SourceFile", "AllowDamaged",
    "Keep16Bit", "MaxWidth", "MaxHeight", "MaxChunkBytes",
};

}  // namespace reader

// What the one-call functions return.
namespace picture {

constexpr const char* kClass = "PNGPictureZUX";
using pngzux::kPNGLibVersion;

constexpr const char* kCombine = "CombinePictureWithMask as picture";

constexpr const char* kMethods[] = {kCombine};
constexpr const char* kSharedMethods[] = {kPNGLibVersion};
constexpr const char* kProperties[] = {"Width", "Height", "Mask", "Pict"};
constexpr const char* kConstants[] = {"kDefaultGamma = 0"};

}  // namespace picture

// Global methods, named after their argument counts where overloaded.
namespace global {

constexpr const char* kStringToPNGPicture =
    "PNGStringToPNGPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as PNGPictureZUX";
constexpr const char* kStringToPicture =
    "PNGStringToPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as picture";
constexpr const char* kPictureToString2 =
    "PictureToPNGStringZUX(pic as picture, gamma as single = 0.0) as string";
constexpr const char* kPictureToString3 =
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single = 0.0) as string";
constexpr const char* kPictureToString4 =
    "PictureToPNGStringZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as "
    "integer) as string";
constexpr const char* kPictureToString5 =
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single, Interlace as "
    "Boolean, FilterType as integer) as string";

constexpr const char* kMethods[] = {
    kStringToPNGPicture, kStringToPicture,  kPictureToString2,
    kPictureToString3,   kPictureToString4, kPictureToString5,
};

}  // namespace global

// FolderItem extension methods; the number counts the entry's arguments,
// the FolderItem itself included.
namespace folderitem {

constexpr const char* kClass = "Folderitem";

constexpr const char* kOpenAsPNG =
    "OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX";
constexpr const char* kSaveAsPNG3 = "SaveAsPNGZUX(pic as picture, gamma as single = 0.0) as boolean";
constexpr const char* kSaveAsPNG4 =
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single = 0.0) as boolean";
constexpr const char* kSaveAsPNG5 =
    "SaveAsPNGZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as integer) "
    "as boolean";
constexpr const char* kSaveAsPNG6 =
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean";
constexpr const char* kSave8Bit4 =
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single = 0.0) as boolean";
constexpr const char* kSave8BitAlpha5 =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
    "single = 0.0) as boolean";
constexpr const char* kSave8Bit6 =
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean";
constexpr const char* kSave8BitAlpha7 =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
    "single, Interlace as Boolean, FilterType as integer) as boolean";

constexpr const char* kMethods[] = {
    kOpenAsPNG,  kSaveAsPNG3,     kSaveAsPNG4, kSaveAsPNG5,     kSaveAsPNG6,
    kSave8Bit4,  kSave8BitAlpha5, kSave8Bit6,  kSave8BitAlpha7,
};

}  // namespace folderitem
}  // namespace pngzux
