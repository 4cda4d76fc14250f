#pragma once

// Start-up and clean-up of the processing module, run by the library
// start-up. The processing component is not part of the library yet; its
// start-up builds the 1-bit expansion table that the core also uses.
void VevuzIzProcInit();
void VevuzIzProcDone();
