#pragma once

// What the registry's own files share: the built-in formats and the
// registry operations the module start-up needs. Not for other modules.

#include <cstdint>
#include <string>

#include "io/registry/format_registry.h"

// Appends the built-in formats in their fixed order.
void RegisterBuiltinFormats();
// Empties the registry.
void ClearFileFormats();
// Full name and first extension of a registered id (the parameters'
// format description asks through this); False for an unknown id.
bool RegistryFormatName(int32_t FileType, std::string& FullName, std::string& FirstExtension);

// The GIF procedures while the GIF codec and the matching LZW slot are
// there; nullptr otherwise.
TIEReadFormatProc GifReadProcWhileDecoderInstalled();
TIEWriteFormatProc GifWriteProcWhileEncoderInstalled();
