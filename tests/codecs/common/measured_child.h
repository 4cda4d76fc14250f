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
#include <sstream>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/defaults/library_defaults.h"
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

}  // namespace measured_child
