#pragma once

// Start-up and clean-up of the JPEG 2000 codec, run by the library start-up:
// the YCbCr tables the reader converts with. OpenJPEG itself keeps no
// process-wide state.
void Jpeg2000StaticInit();
void Jpeg2000StaticCleanup();
