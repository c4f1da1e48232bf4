// Declarations of the one-call functions, as a host program calls them.
#pragma once

namespace oneshot {

// Global methods.
constexpr const char* kStringToPNGPicture =
    "PNGStringToPNGPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as PNGPictureZUX";
// Loads the same data into a plain picture, so any alpha travels as that picture's own mask and
// not in a separate Mask property.
constexpr const char* kStringToPicture =
    "PNGStringToPictureZUX(data as string, gamma as single = 0.0, AllowDamaged as boolean = "
    "false) as picture";
// The digit at the end of a name counts the parameters of the form. This one takes pic and gamma,
// and uses the mask the picture itself carries.
constexpr const char* kPictureToString2 =
    "PictureToPNGStringZUX(pic as picture, gamma as single = 0.0) as string";
// A nil mask here means no alpha at all, even when pic has a mask of its own.
constexpr const char* kPictureToString3 =
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single = 0.0) as string";
// gamma has no default here because the two parameters behind it have none either.
constexpr const char* kPictureToString4 =
    "PictureToPNGStringZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as "
    "integer) as string";
constexpr const char* kPictureToString5 =
    "PictureToPNGStringZUX(pic as picture, mask as picture, gamma as single, Interlace as "
    "Boolean, FilterType as integer) as string";

// FolderItem methods.
constexpr const char* kOpenAsPNG =
    "OpenAsPNGZUX(gamma as single = 0.0, AllowDamaged as Boolean = false) as PNGPictureZUX";
// For these methods the digit also counts the FolderItem the method is called on, so pic and gamma
// make 3.
constexpr const char* kSaveAsPNG3 = "SaveAsPNGZUX(pic as picture, gamma as single = 0.0) as boolean";
constexpr const char* kSaveAsPNG4 =
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single = 0.0) as boolean";
constexpr const char* kSaveAsPNG5 =
    "SaveAsPNGZUX(pic as picture, gamma as single, Interlace as Boolean, FilterType as integer) "
    "as boolean";
constexpr const char* kSaveAsPNG6 =
    "SaveAsPNGZUX(pic as picture, mask as picture, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean";
// The position of a colour in colors() is what the palette is built from; a pixel whose colour is
// not listed gets index 0.
constexpr const char* kSave8Bit4 =
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single = 0.0) as boolean";
// colors() and alphas() are parallel: the alpha at one position belongs to the colour at the same
// position.
constexpr const char* kSave8BitAlpha5 =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
    "single = 0.0) as boolean";
constexpr const char* kSave8Bit6 =
    "SaveAs8BitPNGZUX(pic as picture, colors() as color, gamma as single, Interlace as Boolean, "
    "FilterType as integer) as boolean";
constexpr const char* kSave8BitAlpha7 =
    "SaveAs8BitAlphaPNGZUX(pic as picture, colors() as color, alphas() as integer, gamma as "
    "single, Interlace as Boolean, FilterType as integer) as boolean";

// PNGPictureZUX.
constexpr const char* kCombine = "CombinePictureWithMask as picture";

}  // namespace oneshot
