/*
 * Start-up copies the constant kernel table into two parallel vectors, sets the clipboard format
 * id and installs the function pointers for turning, mirroring and resampling pictures. Shut-down
 * nulls those pointers and empties the vectors, while the format id keeps its value. The getters
 * read this file-level state directly, so before start-up they give empty lists and 0.
 */
#include "processing/startup/proc_startup.h"

#include "core/metadata/ieexif.h"
#include "core/resample/resample_filtered.h"
#include "core/util/bit_helpers.h"
#include "processing/component/vevuzizproc.h"
#include "processing/geometry/geometry_routines.h"

const char* const IERawClipboardFormatName = "VEVUZIZ RAW FORMAT";

namespace {

struct TPresetKernel {
    const char* Name;
    TIEFilter3x3 Kernel;
};

// Blur has to stay second, as IEPresetFilterBlur is 1. Low Pass 1 divides nine ones by 10, so a
// flat area of 100 comes out as 90.
constexpr TPresetKernel PresetKernels[] = {
    {"None", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}},
    {"Blur", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9}},
    {"Edges", {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1}},
    {"Emboss", {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1}},
    {"High Pass 1", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}},
    {"High Pass 2", {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}},
    {"High Pass 3", {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1}},
    {"Low Pass 1", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10}},
    {"Low Pass 2", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}},
};

std::vector<TIEFilter3x3> Filters;
std::vector<std::string> FilterNames;

// Registered clipboard formats take ids from 0xC000 up, as the system
// hands them out; the library registers one name only.
constexpr uint32_t FirstRegisteredFormat = 0xC000;
uint32_t RawClipboardFormat = 0;

// The mirrors the EXIF orientation step turns pictures with.
bool ExifMirror(TIEBitmap* Bitmap, bool Horizontal)
{
    return Horizontal ? FlipHorizontal(Bitmap) : FlipVertical(Bitmap);
}

// A writer's throwaway copy resampled in place: no undo is kept of it.
void ResampleInPlace(TIEBitmap* Bitmap, int32_t NewWidth, int32_t NewHeight, TResampleFilter Filter)
{
    auto Proc = TVevuzIzProc::CreateFromBitmap(Bitmap);
    Proc->AutoUndo = false;
    Proc->Resample(NewWidth, NewHeight, Filter);
}

}  // namespace

void VevuzIzProcInit()
{
    BuildBitExpandTable();
    // Emptying both lists first keeps a repeated start-up from doubling the entries.
    Filters.clear();
    FilterNames.clear();
    for (const TPresetKernel& Preset : PresetKernels) {
        Filters.push_back(Preset.Kernel);
        FilterNames.emplace_back(Preset.Name);
    }
    RawClipboardFormat = FirstRegisteredFormat;
    IEExifTurn = TurnBitmap;
    IEExifMirror = ExifMirror;
    IEResampleInPlace = ResampleInPlace;
}

void VevuzIzProcDone()
{
    IEExifTurn = nullptr;
    IEExifMirror = nullptr;
    IEResampleInPlace = nullptr;
    Filters.clear();
    // clear keeps the capacity; this asks the vector to give the memory back.
    Filters.shrink_to_fit();
    FilterNames.clear();
    FilterNames.shrink_to_fit();
}

// The reference is to the live list, so shut-down empties it for callers still holding it.
const std::vector<TIEFilter3x3>& PresetFilters3x3()
{
    return Filters;
}

const std::vector<std::string>& PresetFilterNames()
{
    return FilterNames;
}

uint32_t IERawClipboardFormat()
{
    return RawClipboardFormat;
}
