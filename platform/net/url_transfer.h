#pragma once

// Fetching the bytes at an http, https or ftp address, over libcurl. The
// caller has already taken the address apart (scheme, host, port, path,
// credentials); this layer only moves bytes, and tells plainly why a
// transfer did not deliver the whole file:
// - https certificates are checked against the system's authorities unless
//   the request says otherwise;
// - an http status of 400 or above is a failure, whatever the body holds;
// - a transfer that ends short of its announced length, or is cut off, is a
//   failure; so is one that passes the size cap (an announced length beyond
//   it fails before any byte is taken);
// - a transfer is held to a total time limit besides the stall rule, and
//   stops at the caller's request while it waits;
// - a redirect never leads from https to plain http;
// - every setting is checked as it is given: a library that refuses one
//   (an option it lacks, a value out of its range) fails the transfer
//   before it starts, so no restriction is silently dropped;
// - proxy settings of the environment are never used: a request goes
//   through the proxy it names or goes direct;
// - no credentials travel in the address: the server's go to the server,
//   the proxy's to the proxy.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

enum class TUrlTransferStatus {
    Done,           // every byte delivered
    Unavailable,    // no internet library
    BadAddress,     // the library refused the address
    ConnectFailed,  // name not resolved, connection refused, timed out
    HttpError,      // status 400 or above (ResponseCode)
    Denied,         // the server refused the credentials or the file
    NotFound,       // no such file on an ftp server
    Certificate,    // the server's certificate was not accepted
    Incomplete,     // fewer bytes than announced, or the connection broke
    TooLarge,       // more bytes than MaxSize
    TimedOut,       // not done within TotalSeconds
    Downgrade,      // an https address redirected to plain http
    Stopped,        // StopRequested answered true
    Refused,        // OnData answered false
    OptionRefused,  // the library refused a setting (Message names it)
    Failed          // any other failure of the transfer
};

struct TUrlTransferRequest {
    // scheme://host:port/path, without credentials.
    std::string Url;
    // The server's credentials; no authentication when both are empty.
    std::string User;
    std::string Password;
    // host[:port] of an http proxy; empty: a direct connection.
    std::string Proxy;
    std::string ProxyUser;
    std::string ProxyPassword;
    bool VerifyCertificates = true;
    std::string UserAgent;
    // Largest number of bytes taken.
    int64_t MaxSize = int64_t(512) << 20;
    // A connection not made within this time fails; so does a transfer that
    // receives nothing for StallSeconds, and one not done within
    // TotalSeconds (0: no total limit), however steadily bytes trickle in.
    int32_t ConnectSeconds = 30;
    int32_t StallSeconds = 60;
    int32_t TotalSeconds = 120;
    // Each piece as it arrives, with the announced length of the whole file
    // (-1 when the server did not announce one). False stops the transfer.
    std::function<bool(const char* Data, size_t Size, int64_t AnnouncedLength)> OnData;
    // Asked regularly, also while no byte arrives; true stops the transfer.
    std::function<bool()> StopRequested;
};

struct TUrlTransferResult {
    TUrlTransferStatus Status = TUrlTransferStatus::Failed;
    int64_t Received = 0;
    // -1 when the server did not announce one.
    int64_t AnnouncedLength = -1;
    // The last http status, 0 for ftp or when none arrived.
    int32_t ResponseCode = 0;
    // The http Content-Type header as sent; empty for ftp.
    std::string ContentType;
    // A line saying what went wrong, for logs; empty on success.
    std::string Message;
};

// The library's start-up and clean-up, counted: the first start-up
// initialises it, the matching last clean-up releases it. False when the
// library could not be initialised (transfers then answer Unavailable).
bool UrlTransferStartup();
void UrlTransferCleanup();
bool UrlTransferAvailable();

// Runs the transfer on the calling thread; returns when it has ended. An
// exception raised by OnData or StopRequested ends the transfer and leaves
// this call once the connection is closed.
TUrlTransferResult UrlTransfer(const TUrlTransferRequest& Request);
