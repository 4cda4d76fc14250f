#pragma once

// Worker threads of the I/O component. Each TIEIOThread runs exactly one
// call of one load or save and then ends, freeing itself. The component
// keeps its running threads in a TIEIOThreadList so that it can tell whether
// the caller is one of them and wait for all of them before it goes away.

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/streams.h"
#include "platform/system/sync.h"

class TIEIOThread;

// The running I/O threads of one component: the list, the lock that guards
// it and the auto-reset event that is set when the list becomes empty.
class TIEIOThreadList {
public:
    // Aborting: the component's abort flag; a thread whose call raises sets
    // it, and WaitIOThreads(true) sets it.
    explicit TIEIOThreadList(bool& Aborting);
    // Waits for the threads still running, so that none outlives the list.
    ~TIEIOThreadList();
    TIEIOThreadList(const TIEIOThreadList&) = delete;
    TIEIOThreadList& operator=(const TIEIOThreadList&) = delete;

    // True when the calling thread is one of the running I/O threads.
    bool IsInIOThread();
    // Returns once no thread runs; with Abort the abort flag is set first
    // (again on every round, so that threads started meanwhile see it too).
    // Any number of threads may wait at the same time. Called from one of
    // the list's own threads it would wait for itself: it returns at once.
    void WaitIOThreads(bool Abort);
    // Number of running threads.
    int32_t Count();

    // Guards the list and the threads' writes of the abort flag; the
    // component may take it for its own writes of the flag.
    TCriticalSection IOThreadsLock;

private:
    friend class TIEIOThread;
    void Register(TIEIOThread* Thread);
    void Unregister(TIEIOThread* Thread);
    void SetAbortingLocked();

    std::vector<TIEIOThread*> IOThreads;
    TEvent IOThreadsIdle{false, false};
    bool& Aborting;
};

// One call of one I/O operation on a worker thread. The starters register
// the thread and start it; the call runs once, an exception from it sets the
// abort flag instead of ending the thread abnormally, and the thread leaves
// the list and frees itself. A starter returns at once; the thread may have
// finished (and be gone) by then, so no pointer to it is handed out.
class TIEIOThread {
public:
    using TFileProc = std::function<void(const std::string& FileName)>;
    using TStreamProc = std::function<void(TStream* Stream)>;
    using TFileFunc = std::function<int32_t(const std::string& FileName)>;
    using TStreamFunc = std::function<int32_t(TStream* Stream)>;
    using TFileFormatProc = std::function<void(const std::string& FileName, int32_t FileType)>;
    using TStreamFormatProc = std::function<void(TStream* Stream, int32_t FileType)>;
    using TIndexProc = std::function<void(int32_t Index)>;
    using TMetafileProc =
        std::function<void(const std::string& FileName, int32_t Width, bool KeepAspect, int32_t Height)>;

    // A call with its arguments already bound.
    static void Start(TIEIOThreadList& Threads, std::function<void()> Call);
    // The call shapes of the operations: Method is bound to the component,
    // the arguments are kept with the thread. Results of functions are not
    // kept.
    static void StartFileProc(TIEIOThreadList& Threads, TFileProc Method, const std::string& FileName);
    static void StartStreamProc(TIEIOThreadList& Threads, TStreamProc Method, TStream* Stream);
    static void StartFileFunc(TIEIOThreadList& Threads, TFileFunc Method, const std::string& FileName);
    static void StartStreamFunc(TIEIOThreadList& Threads, TStreamFunc Method, TStream* Stream);
    static void StartFileFormatProc(TIEIOThreadList& Threads, TFileFormatProc Method, const std::string& FileName,
                                    int32_t FileType);
    static void StartStreamFormatProc(TIEIOThreadList& Threads, TStreamFormatProc Method, TStream* Stream,
                                      int32_t FileType);
    static void StartIndexProc(TIEIOThreadList& Threads, TIndexProc Method, int32_t Index);
    static void StartMetafileProc(TIEIOThreadList& Threads, TMetafileProc Method, const std::string& FileName,
                                  int32_t Width, bool KeepAspect, int32_t Height);
    static void StartUrlProc(TIEIOThreadList& Threads, TFileProc Method, const std::string& Url);

private:
    friend class TIEIOThreadList;
    TIEIOThread(TIEIOThreadList& Threads, std::function<void()> Call);
    void Execute();

    TIEIOThreadList& FThreads;
    std::function<void()> FCall;
    std::thread::id FThreadId;  // written and read under IOThreadsLock
};
