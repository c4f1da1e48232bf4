// The plugin methods pngzux calls. The host finds a method by the exact text
// of its declaration, so these strings are the plugin's own declarations.
#pragma once

namespace api {

constexpr const char* kWriter = "PNGWriterZUX";
constexpr const char* kReader = "PNGReaderZUX";

constexpr const char* kPNGLibVersion = "PNGLibVersion as string";

// PNGWriterZUX
constexpr const char* kOpenWriteDestination = "OpenWriteDestination(file as folderitem) as boolean";
// Adjacent literals join into one string, so the space after "as" belongs to the declaration:
// without it this one would end in "asboolean" and no longer match. The mixed spelling of integer
// and Integer has to stay for the same reason, as the lookup takes the exact text.
constexpr const char* kSetHeader =
    "SetHeader(Interlace as boolean = false, Filter as integer = -1, Compression as Integer = -1) as "
    "boolean";
constexpr const char* kWriteInfo = "WriteInfo as boolean";
constexpr const char* kWriteRows = "WriteRows as boolean";
// Unlike WriteRows, this declares no result, so a caller has no boolean to test and can learn of a
// failure only by other means, such as an event or an exception.
constexpr const char* kWriteRow = "WriteRow(row as memoryblock)";
constexpr const char* kWriteEnd = "WriteEnd as boolean";
constexpr const char* kCloseDestination = "CloseDestination";
constexpr const char* kFinish = "Finish as string";
constexpr const char* kSetRows = "SetRows(rows() as memoryblock) as boolean";
constexpr const char* kSetRGBPicture = "SetRGBPicture(pict as picture, mask as picture = nil) as boolean";
constexpr const char* kSetGrayPicture = "SetGrayPicture(pict as picture, mask as picture = nil) as boolean";
constexpr const char* kSetGamma = "SetGamma(gamma as double = 0.0) as boolean";
constexpr const char* kSetsRGB = "SetsRGB(intent as integer) as boolean";
constexpr const char* kSetICCProfile =
    "SetICCProfile(name as string, CompressionType as integer, Profile as string) as boolean";
constexpr const char* kSetResolution =
    "SetResolution(ResolutionHorizontal as integer, ResolutionVertical as integer, Unit as integer) as "
    "boolean";

// PNGWriterZUX constants
constexpr long kTypeGray = 0;
// PNG colour types are sums of bits: 1 for a palette, 2 for colour, 4 for alpha. Palette is
// therefore 1 + 2 = 3, gray with alpha 0 + 4 = 4, and RGB with alpha 2 + 4 = 6.
constexpr long kTypeRGB = 2;
constexpr long kTypePalette = 3;
constexpr long kTypeGrayA = 4;
constexpr long kTypeRGBA = 6;
constexpr long kResolutionDPI = 2;

// PNGReaderZUX
constexpr const char* kOpenFile = "OpenFile(file as folderitem) as boolean";
constexpr const char* kOpenData = "OpenData(data as string) as boolean";
constexpr const char* kOpenSpecialData = "OpenSpecialData(data as string) as boolean";
constexpr const char* kApplyOptions =
    "ApplyOptions(gamma as double = 0.0, ScreenGamma as double = -1.0) as boolean";
constexpr const char* kReadPicture = "ReadPicture as boolean";
constexpr const char* kRowBytes = "RowBytes as integer";
constexpr const char* kReadRowInto = "ReadRow(mem as memoryblock) as boolean";
// The byref parameter is an output: the caller passes a variable to receive the intent, apart from
// the boolean result.
constexpr const char* kReadsRGBTag = "ReadsRGBTag(byref file_srgb_intent as integer) as boolean";
constexpr const char* kReadICCProfile =
    "ReadICCProfile(byref name as string, byref compression as integer, byref profile as string) as "
    "boolean";

// FolderItem extension methods
constexpr const char* kSaveAsPNG = "SaveAsPNGZUX(pic as picture, gamma as single = 0.0) as boolean";
// The three SaveAsPNGZUX declarations differ in their parameter lists alone, so the whole text is
// needed to pick the form with a mask.
constexpr const char* kSaveAsPNGWithMask =
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single = 0.0) as boolean";
// No parameter has a default here, unlike gamma in the two forms above.
constexpr const char* kSaveAsPNGInterlaced =
    "SaveAsPNGZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as integer) as "
    "boolean";
constexpr const char* kSaveAs8BitAlphaPNGDefaults =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as single = "
    "0.0) as boolean";
constexpr const char* kSaveAs8BitPNG =
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean";
// Same method name as the shorter alpha form, but gamma, Interlace and FilterType are all
// required.
constexpr const char* kSaveAs8BitAlphaPNG =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as single, "
    "Interlace as Boolean, FilterType as integer) as boolean";

}  // namespace api
