// Pictures loaded from http, https and ftp addresses, against servers the
// suite starts on 127.0.0.1: what loads, what fails and why (the I/O log
// names the reason), where credentials go, certificates, progress and a
// stop request.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "io/component/vevuzizio.h"
#include "io/registry/format_registry.h"
#include "io/registry/io_globals.h"
#include "io/url/url_download.h"
#include "tests/codecs/codec_test_pixels.h"
#include "tests/io/url/local_server.h"
#include "tests/peer_tools.h"
#include "tests/platform/system/scratch_dir.h"

namespace {

using urltest::TLocalServer;

std::vector<uint8_t> FileBytes(const std::string& Name)
{
    std::ifstream In(Name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

// The servers and their files, shared by the suite: starting them is the
// slow part.
struct TServers {
    ScratchDir Dir;
    std::unique_ptr<TIEBitmap> Picture = codectest::ColourPicture(60, 40);
    std::unique_ptr<TIEBitmap> BigPicture = codectest::ColourPicture(400, 300);
    std::unique_ptr<TLocalServer> Http, Https, Ftp, Proxy;

    TServers()
    {
        for (auto [Name, Source] : {std::pair{"pic.bmp", Picture.get()}, std::pair{"big.bmp", BigPicture.get()}}) {
            TVevuzIzIO IO(nullptr);
            IO.IEBitmap->Assign(Source);
            IO.SaveBmpToFile(Dir / Name);
        }
        std::ofstream(Dir / "note.txt") << "not a picture\n";
        Http = std::make_unique<TLocalServer>(std::vector<std::string>{"http", Dir.Path()});
        Ftp = std::make_unique<TLocalServer>(std::vector<std::string>{"ftp", Dir.Path(), "reader", "secret"});
        Proxy = std::make_unique<TLocalServer>(
            std::vector<std::string>{"proxy", std::to_string(Http->Port()), "pxuser", "pxpass"});
        if (peer::RunQuiet("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" +
                           Dir / "key.pem" + "' -out '" + Dir / "cert.pem" + "'"))
            Https = std::make_unique<TLocalServer>(
                std::vector<std::string>{"https", Dir.Path(), Dir / "cert.pem", Dir / "key.pem"});
    }
};

class UrlLoad : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Servers = new TServers; }
    static void TearDownTestSuite()
    {
        delete Servers;
        Servers = nullptr;
    }

    void SetUp() override
    {
        ASSERT_NE(Servers->Http->Port(), 0) << "the web server did not start";
        SavedLog = IOLogFileName;
        IOLogFileName = Log.Path() + "io.log";
        IO.OnFinishWork = [this](TObject*) { ++Finishes; };
    }
    void TearDown() override { IOLogFileName = SavedLog; }

    std::string Http(const std::string& Path) const { return Servers->Http->Base() + Path; }

    // A load that must fail: Aborting, one finish notification, the
    // previous picture gone, and the reason in the log.
    void ExpectFailedLoad(const std::string& Url, const std::string& Reason)
    {
        SCOPED_TRACE(Url);
        IO.IEBitmap->Assign(Servers->Picture.get());
        Finishes = 0;
        std::remove(IOLogFileName.c_str());
        IO.LoadFromFile(Url);
        EXPECT_TRUE(IO.Aborting);
        EXPECT_EQ(Finishes, 1);
        EXPECT_TRUE(IO.IEBitmap->IsEmpty());
        const std::vector<uint8_t> Logged = FileBytes(IOLogFileName);
        EXPECT_NE(std::string(Logged.begin(), Logged.end()).find(Reason), std::string::npos)
            << std::string(Logged.begin(), Logged.end());
    }

    void ExpectLoadedPicture(const std::string& Url, TIEBitmap& Expected)
    {
        SCOPED_TRACE(Url);
        IO.IEBitmap->FreeImage(true);
        Finishes = 0;
        IO.LoadFromFile(Url);
        EXPECT_FALSE(IO.Aborting);
        EXPECT_EQ(Finishes, 1);
        EXPECT_EQ(IO.Params->FileType, ioBMP);
        EXPECT_EQ(codectest::RgbBytes(*IO.IEBitmap), codectest::RgbBytes(Expected));
    }

    static TServers* Servers;
    ScratchDir Log;
    std::string SavedLog;
    TVevuzIzIO IO{nullptr};
    int32_t Finishes = 0;
};

TServers* UrlLoad::Servers = nullptr;

TEST_F(UrlLoad, PicturesLoadByTheirContentWhateverTheTransfer)
{
    const std::string Port = std::to_string(Servers->Http->Port());
    for (const std::string& Url : {
             Http("/files/pic.bmp"),
             Http("/chunked/pic.bmp"),
             Http("/redirect/pic.bmp"),
             "HTTP://127.0.0.1:" + Port + "/files/pic.bmp",
             "http://alice:wonder@127.0.0.1:" + Port + "/auth/pic.bmp",
             "ftp://reader:secret@127.0.0.1:" + std::to_string(Servers->Ftp->Port()) + "/pic.bmp",
         })
        ExpectLoadedPicture(Url, *Servers->Picture);
}

TEST_F(UrlLoad, WhatIsNotTheWholePictureFailsTheLoad)
{
    struct TCase {
        std::string Url;
        const char* Reason;
    };
    const std::string Ftp = "ftp://reader:wrong@127.0.0.1:" + std::to_string(Servers->Ftp->Port()) + "/pic.bmp";
    const std::string FtpMissing =
        "ftp://reader:secret@127.0.0.1:" + std::to_string(Servers->Ftp->Port()) + "/none.bmp";
    const TCase Cases[] = {
        // The body of an error page is a good picture: the status decides.
        {Http("/status/500/pic.bmp"), "status 500"},
        {Http("/status/404/pic.bmp"), "status 404"},
        {Http("/files/none.bmp"), "status 404"},
        {Http("/auth/pic.bmp"), "status 401"},
        {Http("/short/pic.bmp"), "transfer incomplete"},
        // Announced beyond the default cap: refused before the body, also
        // when the length does not fit 32 bits (here 4 GiB + 100).
        {Http("/huge/1073741824"), "file too large"},
        {Http("/huge/4294967396"), "file too large"},
        {Http("/files/note.txt"), "no picture format recognised"},
        {Ftp, "access denied"},
        {FtpMissing, "file not found"},
        {"http://127.0.0.1:1/files/pic.bmp", "no connection"},
        {Servers->Http->Base(), "not an address"},
    };
    for (const TCase& C : Cases)
        ExpectFailedLoad(C.Url, C.Reason);
}

TEST_F(UrlLoad, ABodyWithoutLengthIsHeldToTheSizeCap)
{
    IO.UrlMaxSize = 1 << 20;
    ExpectFailedLoad(Http("/endless"), "file too large");
    // The same cap lets a smaller picture through.
    ExpectLoadedPicture(Http("/chunked/big.bmp"), *Servers->BigPicture);
}

TEST_F(UrlLoad, ProxyCredentialsGoToTheProxyAndTheAddressOnesToTheServer)
{
    ASSERT_NE(Servers->Proxy->Port(), 0);
    // Only the proxy knows this host; the server wants the address's
    // credentials.
    const std::string Url = "http://alice:wonder@picture.invalid/auth/pic.bmp";
    IO.ProxyAddress = "127.0.0.1:" + std::to_string(Servers->Proxy->Port());
    IO.ProxyUser = "pxuser";
    IO.ProxyPassword = "pxpass";
    ExpectLoadedPicture(Url, *Servers->Picture);

    IO.ProxyPassword = "alice";
    ExpectFailedLoad(Url, "status 407");

    IO.ProxyAddress.clear();
    ExpectFailedLoad(Url, "no connection");
}

TEST_F(UrlLoad, CertificatesAreCheckedUnlessToldNotTo)
{
    REQUIRE_PEER_TOOL("openssl");
    ASSERT_TRUE(Servers->Https && Servers->Https->Port() != 0) << "openssl could not make a certificate";
    const std::string Url = Servers->Https->Base("https") + "/files/pic.bmp";
    ExpectFailedLoad(Url, "certificate not trusted");
    IO.IgnoreUrlCertificates = true;
    ExpectLoadedPicture(Url, *Servers->Picture);
}

TEST_F(UrlLoad, AnAsynchronousLoadDownloadsOnAnIOThread)
{
    TIEBitmap Bitmap;
    std::unique_ptr<TVevuzIzIO> Async = TVevuzIzIO::CreateForBitmap(&Bitmap);
    Async->AsyncMode = true;
    const std::thread::id Caller = std::this_thread::get_id();
    std::vector<std::thread::id> FinishedOn;
    Async->OnFinishWork = [&](TObject*) { FinishedOn.push_back(std::this_thread::get_id()); };
    Async->LoadFromFile(Http("/files/pic.bmp"));
    Async->WaitIOThreads(false);
    EXPECT_FALSE(Async->Aborting);
    ASSERT_EQ(FinishedOn.size(), 1u);
    EXPECT_NE(FinishedOn[0], Caller);
    EXPECT_EQ(codectest::RgbBytes(Bitmap), codectest::RgbBytes(*Servers->Picture));
}

TEST_F(UrlLoad, AStopRequestEndsADownloadThatHangs)
{
    TIEBitmap Bitmap;
    Bitmap.Assign(Servers->Picture.get());
    std::unique_ptr<TVevuzIzIO> Async = TVevuzIzIO::CreateForBitmap(&Bitmap);
    Async->AsyncMode = true;
    std::binary_semaphore Started(0);
    bool Signalled = false;
    Async->OnProgress = [&](TObject*, int32_t) {
        if (!Signalled) {
            Signalled = true;
            Started.release();
        }
    };
    // The server sends 100 bytes of the file and then nothing.
    Async->LoadFromFile(Http("/slow/big.bmp"));
    ASSERT_TRUE(Started.try_acquire_for(std::chrono::seconds(20)));
    Async->WaitIOThreads(true);
    EXPECT_TRUE(Async->Aborting);
    EXPECT_TRUE(Bitmap.IsEmpty());
    const std::vector<uint8_t> Logged = FileBytes(IOLogFileName);
    EXPECT_NE(std::string(Logged.begin(), Logged.end()).find("LoadFromUrl: stopped"), std::string::npos);
}

TEST_F(UrlLoad, ATricklingServerIsCutAtTheTimeLimitOrWhenTheUserStops)
{
    // Two bytes a second pass the stall rule; only the total limit ends it.
    IO.UrlTimeoutSeconds = 2;
    ExpectFailedLoad(Http("/trickle/pic.bmp"), "took too long");
    // Without that limit, the user's stop through the progress handler.
    IO.UrlTimeoutSeconds = 0;
    IO.OnProgress = [this](TObject*, int32_t) { IO.Aborting = true; };
    ExpectFailedLoad(Http("/trickle/pic.bmp"), "LoadFromUrl: stopped");
}

TEST_F(UrlLoad, ASettingTheLibraryRefusesFailsTheLoad)
{
    // libcurl takes no negative time limit: the load fails before any
    // connection is made, and the log names the setting.
    IO.UrlTimeoutSeconds = -1;
    ExpectFailedLoad(Http("/files/pic.bmp"), "refused a setting: CURLOPT_TIMEOUT refused");
    IO.UrlTimeoutSeconds = 60;
    ExpectLoadedPicture(Http("/files/pic.bmp"), *Servers->Picture);
}

TEST_F(UrlLoad, AnHttpsAddressIsNeverLedToPlainHttp)
{
    if (!Servers->Https || Servers->Https->Port() == 0) {
        const char* Ci = std::getenv("CI");
        if (Ci != nullptr && std::string(Ci) == "true")
            FAIL() << "openssl could not make a certificate for the https server";
        GTEST_SKIP() << "openssl could not make a certificate for the https server";
    }
    // The certificate is the test's own; the downgrade is refused all the
    // same, while a redirect that stays on https is followed.
    IO.IgnoreUrlCertificates = true;
    const std::string Https = Servers->Https->Base("https");
    ExpectFailedLoad(Https + "/tohttp/" + std::to_string(Servers->Http->Port()) + "/pic.bmp",
                     "insecure redirect refused");
    ExpectLoadedPicture(Https + "/redirect/pic.bmp", *Servers->Picture);
}

// DownloadUrl itself: the bytes, progress and the content's kind.
TEST_F(UrlLoad, DownloadsDeliverTheFileWithProgressOnlyForAnnouncedLengths)
{
    const std::vector<uint8_t> Big = FileBytes(Servers->Dir / "big.bmp");
    struct TCase {
        std::string Url;
        bool Progress;
        const char* Subtype;
    };
    const TCase Cases[] = {
        {Http("/files/big.bmp"), true, "bmp"},
        {Http("/chunked/big.bmp"), false, "bmp"},
        {"ftp://reader:secret@127.0.0.1:" + std::to_string(Servers->Ftp->Port()) + "/big.bmp", true, "bmp"},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Url);
        TMemoryStream Stream;
        std::vector<int32_t> Percents;
        std::string Subtype;
        ASSERT_TRUE(DownloadUrl(C.Url, &Stream, TIEDownloadOptions{}, [&](int32_t P) { Percents.push_back(P); },
                                nullptr, Subtype));
        EXPECT_EQ(codectest::StreamBytes(Stream), Big);
        EXPECT_EQ(Subtype, C.Subtype);
        if (!C.Progress) {
            EXPECT_TRUE(Percents.empty());
            continue;
        }
        ASSERT_FALSE(Percents.empty());
        EXPECT_EQ(Percents.back(), 100);
        for (size_t i = 1; i < Percents.size(); ++i)
            EXPECT_LT(Percents[i - 1], Percents[i]);
    }
}

TEST_F(UrlLoad, AFailedDownloadLeavesTheStreamAsItWas)
{
    TMemoryStream Stream;
    Stream.WriteBuffer("abc", 3);
    std::string Subtype = "x";
    std::string Failure;
    EXPECT_FALSE(DownloadUrl(Http("/short/big.bmp"), &Stream, TIEDownloadOptions{}, nullptr, nullptr, Subtype,
                             &Failure));
    EXPECT_EQ(codectest::StreamBytes(Stream), (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(Subtype, "");
    EXPECT_NE(Failure.find("incomplete"), std::string::npos) << Failure;
}

}  // namespace
