/*
 * Gives each kind of PNG failure its own exception type derived from Exception, so a handler can
 * catch one kind alone or all of them through the base. One macro produces the classes and is
 * undefined after the last, which keeps it out of the including sources. A default-constructed
 * exception carries the fixed text of its class, while the string constructor replaces that text,
 * so one class can report several messages. Zlib failures go through RaisePngZlibError, which
 * joins the fixed text of EPNGZLIBError with the text of the code.
 */
#pragma once

// The exceptions the PNG picture class raises, each with its fixed message.

#include <string>

#include "platform/system/exceptions.h"

// The string passed to the second constructor becomes the whole message. A caller that wants the
// fixed text kept must put it in front itself, as RaisePngZlibError does with Message() of a
// default-constructed object.
#define QUIRE_PNG_EXCEPTION(Name, Text)                 \
    class Name : public Exception {                     \
    public:                                             \
        Name() : Exception(Text) {}                     \
        explicit Name(std::string M) : Exception(std::move(M)) {} \
    };

// Adjacent literals with no comma between them reach the macro as one argument, and commas inside
// the quotes do not split it.
QUIRE_PNG_EXCEPTION(EPNGOutMemory,
    "Some operation could not be performed because the system is out of resources. Close some windows and try "
    "again.")
QUIRE_PNG_EXCEPTION(EPngError,
    "The \"Portable Network Graphics\" image can not be resize by changing width and height properties. Try "
    "assigning the image from a bitmap.")
QUIRE_PNG_EXCEPTION(EPngUnexpectedEnd,
    "This \"Portable Network Graphics\" image is invalid because the decoder found an unexpected end of the file.")
QUIRE_PNG_EXCEPTION(EPngInvalidCRC,
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)")
QUIRE_PNG_EXCEPTION(EPngInvalidIHDR,
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) "
    "might be corrupted")
QUIRE_PNG_EXCEPTION(EPNGMissingMultipleIDAT,
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.")
QUIRE_PNG_EXCEPTION(EPNGZLIBError,
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ")
QUIRE_PNG_EXCEPTION(EPNGInvalidPalette, "The \"Portable Network Graphics\" image contains an invalid palette.")
QUIRE_PNG_EXCEPTION(EPNGInvalidFileHeader,
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid "
    "header. This file may be corruped, try obtaining it again.")
QUIRE_PNG_EXCEPTION(EPNGIHDRNotFirst,
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the "
    "first)")
QUIRE_PNG_EXCEPTION(EPNGSizeExceeds,
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the "
    "maximum size, which is 65535 pixels length.")
QUIRE_PNG_EXCEPTION(EPNGUnknownCriticalChunk,
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.")
QUIRE_PNG_EXCEPTION(EPNGUnknownCompression,
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be "
    "decoded.")
QUIRE_PNG_EXCEPTION(EPNGUnknownInterlace,
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.")
QUIRE_PNG_EXCEPTION(EPNGNoImageData, "This \"Portable Network Graphics\" image contains no data.")
QUIRE_PNG_EXCEPTION(EPNGHeaderNotPresent,
    "This operation is not valid because the current image contains no valid header.")

#undef QUIRE_PNG_EXCEPTION

// The other two texts of EPngError.
inline constexpr const char* PngChunksNotCompatibleText = "The chunks must be compatible to be assigned.";
// Being inline, these constants can be included by many sources without clashing definitions.
inline constexpr const char* PngNoSuchPaletteEntryText = "There is no such palette entry.";

// zlib's result code as its text: "data error (-3)"...; codes outside -6..2
// give the number in brackets.
std::string PngZlibCodeText(int Code);

// EPNGZLIBError for a zlib result code.
[[noreturn]] void RaisePngZlibError(int Code);
