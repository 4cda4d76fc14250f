#pragma once

// Pictures from http, https and ftp addresses: the address taken apart by
// the library's own rules, the download into a stream, and the internet
// library's start-up and clean-up for the I/O module.
//
// An address is "scheme://[user:password@]host[:port]/path", the scheme in
// any case. It fails when the scheme is none of the three, when nothing
// marks where the path begins, or when the server part names a user without
// a ":" before the "@". A port that is not a number is taken as 80, the
// kind's default port otherwise applies.
//
// A download delivers the whole file or fails: an http status of 400 and
// above, a transfer cut short of its announced length, a file larger than
// the size cap, one that takes longer than the time limit, a certificate
// that is not trusted (unless the caller says to skip the check), a
// redirect from https to plain http and a stop request all fail it, and the
// stream then holds nothing that passes for the picture.

#include <cstdint>
#include <functional>
#include <string>

class TStream;

enum TIEUrlKind { iukHttp = 1, iukHttps = 2, iukFtp = 3 };

// The parts of an address.
struct TIEUrlParts {
    TIEUrlKind Kind = iukHttp;
    std::string Host;
    int32_t Port = 80;
    // From the "/" after the server part on.
    std::string Path;
    std::string User;
    std::string Password;
};

// False when the address is not one the library loads.
bool SplitUrl(const std::string& Url, TIEUrlParts& Parts);

// The largest download taken, unless the caller sets another.
constexpr int64_t DefaultUrlMaxSize = int64_t(512) << 20;
// The longest a download may take, in seconds, unless the caller sets
// another: a server that trickles a few bytes a second never trips the
// stall rule, and must not hold a load for ever.
constexpr int32_t DefaultUrlTimeoutSeconds = 120;

struct TIEDownloadOptions {
    // host[:port] of an http proxy; empty: direct. Its credentials go to the
    // proxy only; the server's come from the address, proxy or not.
    std::string Proxy;
    std::string ProxyUser;
    std::string ProxyPassword;
    bool IgnoreCertificates = false;
    int64_t MaxSize = DefaultUrlMaxSize;
    // 0: no total limit.
    int32_t TimeoutSeconds = DefaultUrlTimeoutSeconds;
};

// Downloads the file at Url and appends it to Stream. OnProgress (may be
// empty) hears the percent of an announced length as it grows, each value
// once, never above 100; a file of unknown length reports none.
// StopRequested (may be empty) is asked between pieces and while waiting;
// true stops the download, which then fails. ContentSubtype receives what
// names the file's kind: for http the Content-Type after its "/" (for
// "image/jpeg" it is "jpeg"; parameters after ";" left out), for ftp the
// path's extension in lower case without its dot (at most 10 characters).
// Failure: false, and Failure (when given) says why in one line.
bool DownloadUrl(const std::string& Url, TStream* Stream, const TIEDownloadOptions& Options,
                 const std::function<void(int32_t Percent)>& OnProgress,
                 const std::function<bool()>& StopRequested, std::string& ContentSubtype,
                 std::string* Failure = nullptr);

// The I/O module's start-up and clean-up of the internet library. Without
// it every download fails; nothing else depends on it.
void LoadInternetLibrary();
void UnloadInternetLibrary();
