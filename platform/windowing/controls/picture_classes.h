#pragma once

// Picture classes by file extension, as the windowing library keeps them
// for its picture holders: a class registers the extension it reads with a
// description, and a picture is loaded from a file through the class of the
// file's extension.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

class TPicture;
class TStream;

// Reads a whole picture of the class from Stream (raising on bad data).
using TGraphicReader = std::function<std::unique_ptr<TGraphic>(TStream& Stream)>;

struct TGraphicFileFormat {
    std::string Extension;   // lower case, without the dot ("png")
    std::string Description; // "Portable Network Graphics"
    TGraphicReader Reader;
};

// Adds (or replaces) the class for Extension (with or without its dot, any
// case).
void RegisterGraphicFileFormat(const std::string& Extension, const std::string& Description, TGraphicReader Reader);
// Takes the class for Extension off; nothing when there is none.
void UnregisterGraphicFileFormat(const std::string& Extension);
// The registered classes, in registration order.
std::vector<TGraphicFileFormat> GraphicFileFormats();
// True (and Format filled when given) when Extension has a class.
bool FindGraphicFileFormat(const std::string& Extension, TGraphicFileFormat* Format = nullptr);

// Loads FileName into Picture through the class of its extension. Raises
// EInvalidGraphic "Unknown picture file extension (.ext)" when no class
// reads it, and passes on what the class raises (Picture then stays as it
// was).
void LoadPictureFromFile(TPicture& Picture, const std::string& FileName);
