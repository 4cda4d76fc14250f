#pragma once

// Colour profiles made by the tests through lcms2, and lcms2's own transicc
// tool as the peer that judges our row transforms.

#include <lcms2.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/peer_tools.h"

// A test that needs the CMYK printer profile Debian ships in libgs-common
// (scripts/install-deps installs it), File being where it was found: when
// File is empty it fails under CI and is skipped elsewhere, and the calling
// function returns. Used as a statement: REQUIRE_CMYK_PROFILE(File);
#define REQUIRE_CMYK_PROFILE(File)                                                                 \
    if (!(File).empty()) {                                                                         \
    } else if (::peer::UnderCi())                                                                  \
        GTEST_FAIL() << "no CMYK profile installed (package libgs-common; scripts/install-deps)";  \
    else                                                                                           \
        GTEST_SKIP() << "no CMYK profile installed (package libgs-common; scripts/install-deps)"

inline std::vector<uint8_t> ProfileBytes(cmsHPROFILE Profile)
{
    cmsUInt32Number Size = 0;
    cmsSaveProfileToMem(Profile, nullptr, &Size);
    std::vector<uint8_t> Bytes(Size);
    cmsSaveProfileToMem(Profile, Bytes.data(), &Size);
    return Bytes;
}

// A version 2 RGB profile with Adobe RGB primaries, gamma 2.2 and the given
// description and copyright texts.
inline std::vector<uint8_t> MakeWideRgbProfile(const char* Description, const char* Copyright)
{
    cmsCIExyY White;
    cmsWhitePointFromTemp(&White, 6504);
    const cmsCIExyYTRIPLE Primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    cmsToneCurve* Gamma = cmsBuildGamma(nullptr, 2.2);
    cmsToneCurve* Curves[3] = {Gamma, Gamma, Gamma};
    cmsHPROFILE Profile = cmsCreateRGBProfile(&White, &Primaries, Curves);
    cmsFreeToneCurve(Gamma);
    cmsSetProfileVersion(Profile, 2.1);
    for (auto [Tag, Text] : {std::pair{cmsSigProfileDescriptionTag, Description},
                             std::pair{cmsSigCopyrightTag, Copyright}}) {
        cmsMLU* Mlu = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(Mlu, "en", "US", Text);
        cmsWriteTag(Profile, Tag, Mlu);
        cmsMLUfree(Mlu);
    }
    std::vector<uint8_t> Bytes = ProfileBytes(Profile);
    cmsCloseProfile(Profile);
    return Bytes;
}

class TempFolder {
public:
    TempFolder()
    {
        char Template[] = "/tmp/quire-icc-XXXXXX";
        if (mkdtemp(Template))
            FPath = Template;
    }
    ~TempFolder()
    {
        std::error_code Ignored;
        if (!FPath.empty())
            std::filesystem::remove_all(FPath, Ignored);
    }
    const std::string& Path() const { return FPath; }
    std::string Write(const std::string& Name, const std::vector<uint8_t>& Bytes) const
    {
        const std::string File = FPath + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(File).parent_path());
        peer::WriteFileBytes(File, Bytes);
        return File;
    }

private:
    std::string FPath;
};

// Runs "transicc -n -ew -t0 <Precalc> <Args>" (perceptual; by default
// high-resolution precalculation, as our transforms) on one colour per line and gives back its output as 16-bit
// words per line. Input numbers are on transicc's own scales: RGB and grey
// 0..255, CMYK ink 0..100 percent, Lab L 0..100 with a and b -128..127.
inline std::vector<std::vector<long>> RunTransicc(const std::string& Args,
                                                  const std::vector<std::vector<double>>& Colours,
                                                  const std::string& Precalc = "-c2")
{
    TempFolder Folder;
    std::ostringstream Input;
    Input.precision(12);
    for (const auto& Colour : Colours) {
        for (double V : Colour)
            Input << V << ' ';
        Input << '\n';
    }
    const std::string Text = Input.str();
    const std::string In = Folder.Write("in.txt", std::vector<uint8_t>(Text.begin(), Text.end()));
    const std::string Command = "transicc -n -ew -t0 " + Precalc + " " + Args + " <'" + In + "' 2>/dev/null";
    std::vector<std::vector<long>> Result;
    std::istringstream Output(peer::RunCapture(Command));
    std::string Line;
    while (std::getline(Output, Line)) {
        std::istringstream Words(Line);
        std::vector<long> Values;
        double V;
        while (Words >> V)
            Values.push_back(long(V));
        if (!Values.empty())
            Result.push_back(Values);
    }
    return Result;
}
