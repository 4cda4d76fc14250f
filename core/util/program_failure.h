#pragma once

// The guard every reader's format test, header read and decode puts in its
// catch blocks, over the one rule IsProgramFailure (exceptions.h) applies:
// what the machine refuses the program (memory, a thread or process, a
// file descriptor) is the program's failure wherever it is met, in a
// format test and a header read as much as in a decode. That is an
// EProgramFailure (and its kinds: no thread, no decoding program, a decode
// beyond memory), memory run out in this process (std::bad_alloc,
// EOutOfMemory for a C library's allocation or a library's own word that
// its memory ran out; not the bad length of an array a file asked for),
// and a system error that refuses room (ENOMEM, EAGAIN, EMFILE, ENFILE),
// whether it comes as an error number (EInOutError, std::system_error) or
// as the system's text ending a stream's message (a file not opened for
// want of descriptors).
//
// A format test that answered "not this format" for want of memory would
// have a good file called no picture, a header read that gave no size
// would have it called damaged: neither answers then, the failure goes on.

// Called inside a catch block: the failure being handled is raised again
// when it is the program's own (IsProgramFailure); otherwise it returns,
// for the caller to take the failure as the file's answer (not this
// format, damaged data).
void RethrowProgramFailure();
