// Taking internet addresses apart: what is accepted, what each part becomes,
// and what fails before any connection is tried.

#include <gtest/gtest.h>

#include <string>

#include "io/url/url_download.h"

namespace {

struct TSplitCase {
    const char* Url;
    bool Accepted;
    TIEUrlKind Kind;
    const char* Host;
    int32_t Port;
    const char* Path;
    const char* User;
    const char* Password;
};

TEST(UrlSplit, PartsOfAddresses)
{
    const TSplitCase Cases[] = {
        {"http://host/a.png", true, iukHttp, "host", 80, "/a.png", "", ""},
        {"HTTPS://Host/dir/a.png", true, iukHttps, "Host", 443, "/dir/a.png", "", ""},
        {"fTp://files.example/pub/a.bmp", true, iukFtp, "files.example", 21, "/pub/a.bmp", "", ""},
        {"http://joe:secret@server:8080/x.jpg", true, iukHttp, "server", 8080, "/x.jpg", "joe", "secret"},
        // The credentials end at the last "@": the password may hold one.
        {"ftp://joe:p@ss@server/x", true, iukFtp, "server", 21, "/x", "joe", "p@ss"},
        // A port that is not a number is port 80, whatever the scheme.
        {"https://server:web/x", true, iukHttps, "server", 80, "/x", "", ""},
        {"ftp://server:/x", true, iukFtp, "server", 80, "/x", "", ""},
        {"http://[::1]:8081/x", true, iukHttp, "[::1]", 8081, "/x", "", ""},
        {"http://[::1]/x", true, iukHttp, "[::1]", 80, "/x", "", ""},
        // Only the first "/" ends the server part.
        {"http://h/a/b?c=d/e", true, iukHttp, "h", 80, "/a/b?c=d/e", "", ""},
        // Failures: no path, a user without ":", unknown schemes, no host,
        // ports out of range.
        {"http://host", false, iukHttp, "", 0, "", "", ""},
        {"http://joe@host/a.png", false, iukHttp, "", 0, "", "", ""},
        {"file:///tmp/a.png", false, iukHttp, "", 0, "", "", ""},
        {"gopher://host/a", false, iukHttp, "", 0, "", "", ""},
        {"/tmp/a.png", false, iukHttp, "", 0, "", "", ""},
        {"http:///a.png", false, iukHttp, "", 0, "", "", ""},
        {"http://joe:x@/a.png", false, iukHttp, "", 0, "", "", ""},
        {"http://host:0/a", false, iukHttp, "", 0, "", "", ""},
        {"http://host:65536/a", false, iukHttp, "", 0, "", "", ""},
        {"http://[::1/a", false, iukHttp, "", 0, "", "", ""},
    };
    for (const TSplitCase& C : Cases) {
        SCOPED_TRACE(C.Url);
        TIEUrlParts Parts;
        ASSERT_EQ(SplitUrl(C.Url, Parts), C.Accepted);
        if (!C.Accepted)
            continue;
        EXPECT_EQ(Parts.Kind, C.Kind);
        EXPECT_EQ(Parts.Host, C.Host);
        EXPECT_EQ(Parts.Port, C.Port);
        EXPECT_EQ(Parts.Path, C.Path);
        EXPECT_EQ(Parts.User, C.User);
        EXPECT_EQ(Parts.Password, C.Password);
    }
}

}  // namespace
