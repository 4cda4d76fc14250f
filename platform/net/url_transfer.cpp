#include "platform/net/url_transfer.h"

#include <curl/curl.h>

#include <exception>
#include <memory>
#include <mutex>

namespace {

std::mutex StartupLock;
int32_t StartupCount = 0;
bool LibraryReady = false;

struct TTransferState {
    const TUrlTransferRequest* Request = nullptr;
    CURL* Handle = nullptr;
    int64_t Received = 0;
    bool OverCap = false;
    bool ReceiverRefused = false;
    // An exception of the caller's callbacks waits here: it must not cross
    // the library's C frames, and is raised again once the transfer ended.
    std::exception_ptr Raised;
};

int64_t AnnouncedLength(CURL* Handle)
{
    curl_off_t Length = -1;
    if (curl_easy_getinfo(Handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Length) != CURLE_OK)
        return -1;
    return Length < 0 ? -1 : int64_t(Length);
}

size_t WriteData(char* Data, size_t Size, size_t Count, void* User)
{
    auto& State = *static_cast<TTransferState*>(User);
    const size_t Bytes = Size * Count;
    // A body without announced length (chunked, ftp without SIZE) is held to
    // the cap here; an announced one was refused before its first byte.
    if (int64_t(Bytes) > State.Request->MaxSize - State.Received) {
        State.OverCap = true;
        return 0;
    }
    State.Received += int64_t(Bytes);
    if (!State.Request->OnData)
        return Bytes;
    try {
        if (State.Request->OnData(Data, Bytes, AnnouncedLength(State.Handle)))
            return Bytes;
    } catch (...) {
        State.Raised = std::current_exception();
    }
    State.ReceiverRefused = true;
    return 0;
}

int TransferInfo(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& State = *static_cast<TTransferState*>(User);
    if (!State.Request->StopRequested)
        return 0;
    try {
        return State.Request->StopRequested() ? 1 : 0;
    } catch (...) {
        State.Raised = std::current_exception();
        return 1;
    }
}

TUrlTransferStatus StatusOf(CURLcode Code, const TTransferState& State)
{
    switch (Code) {
    case CURLE_OK:
        return TUrlTransferStatus::Done;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return TUrlTransferStatus::BadAddress;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return TUrlTransferStatus::ConnectFailed;
    case CURLE_LOGIN_DENIED:
    case CURLE_REMOTE_ACCESS_DENIED:
        return TUrlTransferStatus::Denied;
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return TUrlTransferStatus::NotFound;
    case CURLE_OPERATION_TIMEDOUT:
        return State.Received > 0 ? TUrlTransferStatus::Incomplete : TUrlTransferStatus::ConnectFailed;
    case CURLE_HTTP_RETURNED_ERROR:
        return TUrlTransferStatus::HttpError;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        return TUrlTransferStatus::Certificate;
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return TUrlTransferStatus::Incomplete;
    case CURLE_FILESIZE_EXCEEDED:
        return TUrlTransferStatus::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return TUrlTransferStatus::Stopped;
    case CURLE_WRITE_ERROR:
        if (State.OverCap)
            return TUrlTransferStatus::TooLarge;
        return State.ReceiverRefused ? TUrlTransferStatus::Refused : TUrlTransferStatus::Failed;
    default:
        return TUrlTransferStatus::Failed;
    }
}

struct TCurlDeleter {
    void operator()(CURL* Handle) const { curl_easy_cleanup(Handle); }
};

}  // namespace

bool UrlTransferStartup()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    if (StartupCount++ == 0)
        LibraryReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return LibraryReady;
}

void UrlTransferCleanup()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    if (StartupCount == 0)
        return;
    if (--StartupCount == 0 && LibraryReady) {
        curl_global_cleanup();
        LibraryReady = false;
    }
}

bool UrlTransferAvailable()
{
    const std::lock_guard<std::mutex> Guard(StartupLock);
    return LibraryReady;
}

TUrlTransferResult UrlTransfer(const TUrlTransferRequest& Request)
{
    TUrlTransferResult Result;
    if (!UrlTransferAvailable()) {
        Result.Status = TUrlTransferStatus::Unavailable;
        Result.Message = "no internet library";
        return Result;
    }
    std::unique_ptr<CURL, TCurlDeleter> Handle(curl_easy_init());
    if (!Handle) {
        Result.Status = TUrlTransferStatus::Unavailable;
        Result.Message = "the internet library could not start a transfer";
        return Result;
    }
    CURL* H = Handle.get();
    TTransferState State;
    State.Request = &Request;
    State.Handle = H;
    char ErrorText[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(H, CURLOPT_ERRORBUFFER, ErrorText);
    curl_easy_setopt(H, CURLOPT_URL, Request.Url.c_str());
    curl_easy_setopt(H, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
    curl_easy_setopt(H, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(H, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(H, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(H, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(H, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(H, CURLOPT_CONNECTTIMEOUT, long(Request.ConnectSeconds));
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(H, CURLOPT_LOW_SPEED_TIME, long(Request.StallSeconds));
    curl_easy_setopt(H, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(Request.MaxSize));
    if (!Request.UserAgent.empty())
        curl_easy_setopt(H, CURLOPT_USERAGENT, Request.UserAgent.c_str());
    if (!Request.User.empty() || !Request.Password.empty()) {
        curl_easy_setopt(H, CURLOPT_USERNAME, Request.User.c_str());
        curl_easy_setopt(H, CURLOPT_PASSWORD, Request.Password.c_str());
    }
    // An empty proxy switches off the environment's proxy variables too.
    curl_easy_setopt(H, CURLOPT_PROXY, Request.Proxy.c_str());
    if (!Request.Proxy.empty() && (!Request.ProxyUser.empty() || !Request.ProxyPassword.empty())) {
        curl_easy_setopt(H, CURLOPT_PROXYUSERNAME, Request.ProxyUser.c_str());
        curl_easy_setopt(H, CURLOPT_PROXYPASSWORD, Request.ProxyPassword.c_str());
    }
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYPEER, Request.VerifyCertificates ? 1L : 0L);
    curl_easy_setopt(H, CURLOPT_SSL_VERIFYHOST, Request.VerifyCertificates ? 2L : 0L);
    curl_easy_setopt(H, CURLOPT_WRITEFUNCTION, WriteData);
    curl_easy_setopt(H, CURLOPT_WRITEDATA, &State);
    curl_easy_setopt(H, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(H, CURLOPT_XFERINFOFUNCTION, TransferInfo);
    curl_easy_setopt(H, CURLOPT_XFERINFODATA, &State);

    const CURLcode Code = curl_easy_perform(H);
    if (State.Raised)
        std::rethrow_exception(State.Raised);

    long ResponseCode = 0;
    curl_easy_getinfo(H, CURLINFO_RESPONSE_CODE, &ResponseCode);
    char* ContentType = nullptr;
    curl_easy_getinfo(H, CURLINFO_CONTENT_TYPE, &ContentType);
    Result.ResponseCode = int32_t(ResponseCode);
    Result.ContentType = ContentType != nullptr ? ContentType : "";
    Result.Received = State.Received;
    Result.AnnouncedLength = AnnouncedLength(H);
    Result.Status = StatusOf(Code, State);
    if (Result.Status == TUrlTransferStatus::Done && Result.AnnouncedLength >= 0 &&
        Result.Received != Result.AnnouncedLength) {
        // The library takes a body cut short as complete in some cases
        // (a server that closes early without saying so): the length decides.
        Result.Status = TUrlTransferStatus::Incomplete;
        Result.Message = "received " + std::to_string(Result.Received) + " of " +
                         std::to_string(Result.AnnouncedLength) + " bytes";
    } else if (Result.Status != TUrlTransferStatus::Done) {
        if (Result.Status == TUrlTransferStatus::TooLarge)
            Result.Message = "larger than " + std::to_string(Request.MaxSize) + " bytes";
        else if (Result.Status == TUrlTransferStatus::HttpError)
            Result.Message = "status " + std::to_string(Result.ResponseCode);
        else
            Result.Message = ErrorText[0] != 0 ? ErrorText : curl_easy_strerror(Code);
    }
    return Result;
}
