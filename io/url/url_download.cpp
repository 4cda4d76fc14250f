// Downloading a picture from an internet address into a stream, and the
// internet library's start-up for the I/O module.

#include <algorithm>

#include "core/util/text_helpers.h"
#include "io/url/url_download.h"
#include "platform/net/url_transfer.h"
#include "platform/system/streams.h"

namespace {

// The host, port and path as the transfer takes them: the credentials
// travel apart, and bytes an address may not hold as they are (blanks,
// control characters, non-ASCII text) are percent-encoded.
std::string TransferAddress(const TIEUrlParts& Parts)
{
    // Indexed by TIEUrlKind, whose values begin at 1; the empty entry fills slot 0, so the order
    // must follow the enum.
    static const char* const Schemes[] = {"", "http://", "https://", "ftp://"};
    static const char Hex[] = "0123456789ABCDEF";
    std::string Address = Schemes[Parts.Kind];
    Address += Parts.Host;
    Address += ':';
    Address += std::to_string(Parts.Port);
    // Unsigned, so that bytes from 0x80 up compare and shift as positive numbers and stay inside
    // Hex.
    for (unsigned char C : Parts.Path) {
        // A blank becomes "%20" and byte 0xC3 becomes "%C3". A "%" passes unchanged, so escapes
        // already in the address are not encoded twice.
        if (C <= 0x20 || C >= 0x7F) {
            Address += '%';
            Address += Hex[C >> 4];
            Address += Hex[C & 15];
        } else {
            Address += char(C);
        }
    }
    return Address;
}

// "image/jpeg; charset=x" gives "jpeg".
std::string HttpSubtype(const std::string& ContentType)
{
    const size_t Slash = ContentType.find('/');
    if (Slash == std::string::npos)
        return {};
    std::string Subtype = ContentType.substr(Slash + 1);
    const size_t Semicolon = Subtype.find(';');
    if (Semicolon != std::string::npos)
        Subtype.erase(Semicolon);
    // Trimming comes after the cut, since "image/jpeg ; charset=x" leaves a blank behind "jpeg".
    return IETrim(Subtype);
}

// An ftp path stands in for a content type: "/pics/a.JPEG" gives "jpeg".
std::string FtpSubtype(const std::string& Path)
{
    return ExtractFileExtLower(Path, false).substr(0, 10);
}

// Percent of an announced length: truncated, never above 100.
int32_t PercentOf(int64_t Received, int64_t Length)
{
    // An unknown length gives 0 and never reaches the division.
    if (Length <= 0)
        return 0;
    // Floating point keeps the multiplication by 100 from overflowing. 1999 of 2000 bytes is
    // 99.95, returned as 99; the cap comes before the conversion, so the result fits.
    const long double Percent = static_cast<long double>(Received) * 100.0L / static_cast<long double>(Length);
    return int32_t(std::min<long double>(Percent, 100.0L));
}

const char* ReasonOf(TUrlTransferStatus Status)
{
    switch (Status) {
    case TUrlTransferStatus::Done: return "done";
    case TUrlTransferStatus::Unavailable: return "no internet library";
    case TUrlTransferStatus::BadAddress: return "address refused";
    case TUrlTransferStatus::ConnectFailed: return "no connection";
    case TUrlTransferStatus::HttpError: return "server answered with an error";
    case TUrlTransferStatus::Denied: return "access denied";
    case TUrlTransferStatus::NotFound: return "file not found";
    case TUrlTransferStatus::Certificate: return "certificate not trusted";
    case TUrlTransferStatus::Incomplete: return "transfer incomplete";
    case TUrlTransferStatus::TooLarge: return "file too large";
    case TUrlTransferStatus::TimedOut: return "took too long";
    case TUrlTransferStatus::Downgrade: return "insecure redirect refused";
    case TUrlTransferStatus::Stopped: return "stopped";
    case TUrlTransferStatus::Refused: return "could not be stored";
    case TUrlTransferStatus::OptionRefused: return "the internet library refused a setting";
    case TUrlTransferStatus::Failed: return "transfer failed";
    }
    // Reached only by a value outside the enum; the switch has no default, so compilers can warn
    // about an unhandled status.
    return "transfer failed";
}

}  // namespace

bool DownloadUrl(const std::string& Url, TStream* Stream, const TIEDownloadOptions& Options,
                 const std::function<void(int32_t Percent)>& OnProgress,
                 const std::function<bool()>& StopRequested, std::string& ContentSubtype, std::string* Failure)
{
    ContentSubtype.clear();
    TIEUrlParts Parts;
    if (!SplitUrl(Url, Parts)) {
        if (Failure != nullptr)
            *Failure = "not an address that can be loaded";
        return false;
    }
    if (Stream == nullptr) {
        if (Failure != nullptr)
            *Failure = "no stream";
        return false;
    }

    // The old end of the stream: bytes before it belong to the caller, progress is measured from
    // it, and a failure cuts back to it.
    const int64_t Start = Stream->GetSize();
    Stream->SetPosition(Start);
    // No real percent equals -1, so a first value of 0 is reported too.
    int32_t LastPercent = -1;

    TUrlTransferRequest Request;
    Request.Url = TransferAddress(Parts);
    Request.User = Parts.User;
    Request.Password = Parts.Password;
    Request.Proxy = Options.Proxy;
    Request.ProxyUser = Options.ProxyUser;
    Request.ProxyPassword = Options.ProxyPassword;
    Request.VerifyCertificates = !Options.IgnoreCertificates;
    Request.UserAgent = "Mozilla/4.0 (compatible; Quirebind)";
    Request.MaxSize = Options.MaxSize;
    Request.TotalSeconds = Options.TimeoutSeconds;
    Request.StopRequested = StopRequested;
    // Captures locals by reference, so it may run only while UrlTransfer is running.
    Request.OnData = [&](const char* Data, size_t Size, int64_t Length) {
        // A short write returns false, telling the transfer that the piece was not stored.
        if (Stream->Write(Data, int64_t(Size)) != int64_t(Size))
            return false;
        if (OnProgress && Length > 0) {
            // With Start 1000, a size of 1500 and a length of 2000, this gives 25.
            const int32_t Percent = PercentOf(Stream->GetSize() - Start, Length);
            // Many small pieces can share one percent; only a change is passed on.
            if (Percent != LastPercent) {
                LastPercent = Percent;
                OnProgress(Percent);
            }
        }
        return true;
    };

    TUrlTransferResult Result;
    try {
        Result = UrlTransfer(Request);
    } catch (...) {
        // Drops the partial data before the exception goes on to the caller.
        Stream->SetSize(Start);
        throw;
    }
    if (Result.Status != TUrlTransferStatus::Done) {
        // Nothing of a failed download stays behind for a reader to take.
        Stream->SetSize(Start);
        Stream->SetPosition(Start);
        if (Failure != nullptr) {
            *Failure = ReasonOf(Result.Status);
            // The transfer's own detail follows the fixed reason after a colon.
            if (!Result.Message.empty())
                *Failure += ": " + Result.Message;
        }
        return false;
    }
    // On success the position is left behind the new data, so a caller rewinds before reading, as
    // LoadFromUrl does.
    ContentSubtype = Parts.Kind == iukFtp ? FtpSubtype(Parts.Path) : HttpSubtype(Result.ContentType);
    return true;
}

// VevuzIzIOStaticInit runs this as its last step; UnloadInternetLibrary is the counterpart in the
// clean-up.
void LoadInternetLibrary()
{
    UrlTransferStartup();
}

void UnloadInternetLibrary()
{
    UrlTransferCleanup();
}
