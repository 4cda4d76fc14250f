#pragma once

// Memory the process freed but the C library's heap still holds (its
// arenas keep freed blocks for later requests, one arena per thread that
// allocated): after a read that took hundreds of megabytes, an idle program
// would go on holding them.

// Hands the heap's free pages back to the system, in every arena. Costs a
// walk of the free blocks: worth it after a large piece of work, not after
// each small one.
void ReturnFreedMemory();
