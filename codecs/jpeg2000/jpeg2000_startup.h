#pragma once

// Start-up and clean-up of the JPEG 2000 codec, run by the library start-up.
// The codec is not part of the library yet: nothing to register until it is.
void Jpeg2000StaticInit();
void Jpeg2000StaticCleanup();
