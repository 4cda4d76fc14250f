#pragma once

// A read measured in a process of its own: the parent makes the file and
// starts this test program afresh on a disabled helper test, which reads
// the file with every bitmap in a temporary file of the parent's scratch
// folder, measures how far its resident memory rose over the read, and
// writes what it found to a report the parent checks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
#include "core/mask/iemask.h"
#include "core/params/progress_record.h"
#include "core/storage/tempfile_storage.h"
#include "core/streams/iestreams.h"
#include "tests/helper_process.h"
#include "tests/io/claims/claim_probe.h"
#include "tests/peer_tools.h"

namespace measured_child {

// What the helper found.
struct TReport {
    int64_t GrowthKb = -1;
    bool Aborting = false;
    int32_t Width = 0;
    int32_t Height = 0;
    // One line per sampled pixel: "r g b alpha".
    std::vector<std::string> Pixels;
};

// The pixels a helper samples, as "x,y;x,y;...".
inline std::string PointList(const std::vector<std::pair<int32_t, int32_t>>& Points)
{
    std::string Text;
    for (const auto& [X, Y] : Points)
        Text += std::to_string(X) + "," + std::to_string(Y) + ";";
    return Text;
}

// Parent: runs helper Name on File with the scratch folder Scratch and the
// sampled Points; false (with a failure added) when it did not end well.
inline bool Run(const std::string& Name, const std::string& File, const std::string& Scratch,
                const std::vector<std::pair<int32_t, int32_t>>& Points, TReport& Report)
{
    const std::string ReportFile = Scratch + "report.txt";
    // The sanitizer holds freed blocks back for a while (256 MB of them by
    // default), which would count as the read's own memory.
    const char* Asan = std::getenv("ASAN_OPTIONS");
    const std::string AsanOptions =
        std::string("ASAN_OPTIONS=") + (Asan && *Asan ? std::string(Asan) + ":" : "") + "quarantine_size_mb=8";
    const int Status = helper_process::Run(Name, {"QUIRE_MEASURED_FILE=" + File, "QUIRE_MEASURED_TMP=" + Scratch,
                                                  "QUIRE_MEASURED_REPORT=" + ReportFile,
                                                  "QUIRE_MEASURED_POINTS=" + PointList(Points), AsanOptions});
    if (Status != 0) {
        ADD_FAILURE() << Name << " ended with status " << Status;
        return false;
    }
    std::ifstream In(ReportFile);
    int Aborting = 0;
    if (!(In >> Report.GrowthKb >> Aborting >> Report.Width >> Report.Height)) {
        ADD_FAILURE() << Name << " wrote no report";
        return false;
    }
    Report.Aborting = Aborting != 0;
    std::string Line;
    std::getline(In, Line);
    while (std::getline(In, Line))
        Report.Pixels.push_back(Line);
    return true;
}

// Helper: reads the parent's file with Read (bitmaps in temporary files of
// the parent's scratch folder), measured from just before to just after,
// then reports the bitmap Read filled. Read returns the abort flag.
inline void Serve(const std::function<bool(TStream& File, TIEBitmap& Bitmap)>& Read)
{
    const char* File = std::getenv("QUIRE_MEASURED_FILE");
    const char* Tmp = std::getenv("QUIRE_MEASURED_TMP");
    const char* ReportFile = std::getenv("QUIRE_MEASURED_REPORT");
    const char* Points = std::getenv("QUIRE_MEASURED_POINTS");
    ASSERT_TRUE(File && Tmp && ReportFile && Points);
    IETempDirectory = Tmp;
    MinFileSizeOverride = 0;
    const std::vector<uint8_t> Bytes = peer::ReadFileBytes(File);
    TIEMemStream Stream(Bytes.data(), int64_t(Bytes.size()));
    TIEBitmap Bitmap;
    claim_probe::ResetPeak();
    const int64_t Base = claim_probe::StatusKb("self", "VmRSS");
    const bool Aborting = Read(Stream, Bitmap);
    const int64_t Growth = claim_probe::StatusKb("self", "VmHWM") - Base;
    std::ofstream Out(ReportFile);
    Out << Growth << ' ' << (Aborting ? 1 : 0) << ' ' << Bitmap.GetWidth() << ' ' << Bitmap.GetHeight() << '\n';
    std::istringstream List(Points);
    std::string Point;
    while (std::getline(List, Point, ';')) {
        const size_t Comma = Point.find(',');
        const int32_t X = std::stoi(Point.substr(0, Comma));
        const int32_t Y = std::stoi(Point.substr(Comma + 1));
        const TRGB C = Bitmap.GetPixelAsRGB(X, Y);
        const int Alpha = Bitmap.HasAlphaChannel() ? Bitmap.GetAlpha(X, Y) : 255;
        Out << int(C.r) << ' ' << int(C.g) << ' ' << int(C.b) << ' ' << Alpha << '\n';
    }
}

// A reader that may hand its transparency back as a mask, served as the
// library's load reads: the mask goes into the bitmap's alpha channel. Read
// calls the reader with the progress record (its abort flag set up) and
// the mask to fill.
inline void ServeMaskReader(
    const std::function<void(TStream& File, TIEBitmap& Bitmap, TIEProgressRecord& Progress,
                             std::unique_ptr<TIEMask>& Mask)>& Read)
{
    Serve([&](TStream& File, TIEBitmap& Bitmap) {
        bool Aborting = false;
        TIEProgressRecord Progress;
        Progress.Aborting = &Aborting;
        std::unique_ptr<TIEMask> Mask;
        Read(File, Bitmap, Progress, Mask);
        if (Mask && !Bitmap.IsEmpty())
            Bitmap.GetAlphaChannel()->CopyFromMask(Mask.get());
        return Aborting;
    });
}

// The huge transparent pictures' layout: an opaque top half; below it a
// cut-out third on the left and a half-transparent rest.
struct TRgba {
    uint8_t R, G, B, A;
};

inline TRgba HalvesPixelAt(int64_t W, int64_t H, int64_t X, int64_t Y)
{
    if (Y < H / 2)
        return {10, 20, 30, 255};
    return X < W / 3 ? TRgba{200, 100, 50, 0} : TRgba{60, 70, 80, 128};
}

// A report's line for a pixel.
inline std::string PixelText(uint8_t R, uint8_t G, uint8_t B, uint8_t A)
{
    return std::to_string(R) + " " + std::to_string(G) + " " + std::to_string(B) + " " + std::to_string(A);
}

// Parent: runs helper Name on the W x H picture in File, sampling Points,
// and expects it read whole, its memory growth (recorded as Property) under
// BoundKb, and Expected(X, Y) (a report's line) at each point.
inline void ExpectHeldWithin(const std::string& Name, const std::string& File, const std::string& Scratch, int32_t W,
                             int32_t H, int64_t BoundKb, const std::vector<std::pair<int32_t, int32_t>>& Points,
                             const std::function<std::string(int32_t X, int32_t Y)>& Expected,
                             const std::string& Property = "growth_kb")
{
    TReport Report;
    ASSERT_TRUE(Run(Name, File, Scratch, Points, Report));
    EXPECT_FALSE(Report.Aborting);
    ASSERT_EQ(Report.Width, W);
    ASSERT_EQ(Report.Height, H);
    testing::Test::RecordProperty(Property, std::to_string(Report.GrowthKb));
    EXPECT_LT(Report.GrowthKb, BoundKb);
    ASSERT_EQ(Report.Pixels.size(), Points.size());
    for (size_t i = 0; i < Points.size(); ++i) {
        const auto [X, Y] = Points[i];
        EXPECT_EQ(Report.Pixels[i], Expected(X, Y)) << X << "," << Y;
    }
}

// The same at the corners and at the edges of the halves' regions.
inline void ExpectHeldWithin(const std::string& Name, const std::string& File, const std::string& Scratch, int32_t W,
                             int32_t H, int64_t BoundKb,
                             const std::function<std::string(int32_t X, int32_t Y)>& Expected)
{
    ExpectHeldWithin(Name, File, Scratch, W, H, BoundKb,
                     {{0, 0}, {W - 1, H / 2 - 1}, {0, H / 2}, {W / 3 - 1, H - 1}, {W / 3, H / 2}, {W - 1, H - 1}},
                     Expected);
}

}  // namespace measured_child
