#pragma once

// Start-up and clean-up of the JPEG 2000 codec, run by the library start-up:
// nothing to do, since OpenJPEG keeps no process-wide state and the YCbCr
// tables the decode converts with are made where it runs, on first use.
void Jpeg2000StaticInit();
void Jpeg2000StaticCleanup();
