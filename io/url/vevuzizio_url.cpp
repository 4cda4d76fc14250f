// TVevuzIzIO: loading a picture from an http, https or ftp address. The
// file is downloaded whole into memory and then read like a stream of
// unknown format; a download that fails, and data no format claims, end the
// load like a file that cannot be read.

#include <atomic>
#include <exception>

#include "io/component/vevuzizio.h"
#include "io/dispatch/dispatch_internal.h"
#include "io/registry/format_registry.h"
#include "io/url/url_download.h"

namespace {

// Built-in formats that content detection may name but that no stream load
// by content serves.
bool NotLoadedByContent(int32_t FileType)
{
    return FileType == ioAVI || FileType == ioWBMP || FileType == ioPS || FileType == ioPDF ||
           FileType == ioBMPRAW;
}

}  // namespace

void TVevuzIzIO::LoadFromUrl(const std::string& Url)
{
    if (IEBitmap == nullptr)
        return;
    if (ShouldRunAsync()) {
        RunOnIOThread(10, [this, Url] { LoadFromUrl(Url); });
        return;
    }
    Aborting = false;
    TIEDownloadOptions Options;
    Options.Proxy = ProxyAddress;
    Options.ProxyUser = ProxyUser;
    Options.ProxyPassword = ProxyPassword;
    Options.IgnoreCertificates = IgnoreUrlCertificates;
    Options.MaxSize = UrlMaxSize;
    Options.TimeoutSeconds = UrlTimeoutSeconds;
    // WaitIOThreads(True) reaches a download here, between pieces and while
    // it waits for the server.
    const auto StopRequested = [this] {
        if (FAbortRequest.load(std::memory_order_acquire) && IsInIOThread())
            Aborting = true;
        return Aborting;
    };
    const auto Progress = [this](int32_t Percent) {
        if (ProgressDispatch)
            ProgressDispatch(this, Percent);
    };

    TMemoryStream Stream;
    std::string Subtype;
    std::string Failure;
    bool Downloaded = false;
    try {
        Downloaded = DownloadUrl(Url, &Stream, Options, Progress, StopRequested, Subtype, &Failure);
    } catch (...) {
        DispatchLoadFail(*this);
        throw;
    }
    if (!Downloaded) {
        IOLogWrite("LoadFromUrl: " + Failure);
        DispatchLoadFail(*this);
        return;
    }
    Stream.SetPosition(0);
    int32_t FileType = ioUnknown;
    try {
        FileType = DetectStreamFormat(&Stream);
    } catch (...) {
        // A format test that failed for the program's own reason: the
        // load fails as a reader's would, the failure kept as the
        // program's.
        ProgramFailure = std::current_exception();
        DispatchLoadFail(*this);
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr || (Entry->InternalFormat && NotLoadedByContent(FileType))) {
        IOLogWrite("LoadFromUrl: no picture format recognised in the downloaded data");
        DispatchLoadFail(*this);
        return;
    }
    Stream.SetPosition(0);
    // The stream lives only during this call.
    TIESynchronousScope Synchronous(*this);
    LoadFromStream(&Stream);
}
