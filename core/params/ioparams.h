#pragma once

// The parameters of one image, through which every reader and writer talks
// to its caller: readers fill them with what the file says (size, depth,
// resolution, the format's own options and the metadata that came with the
// image), writers take their options from them.
//
// The fields, their defaults and the rules of the resets and copies are
// described once, in io/ioparams_fields.h. Fields that other fields follow
// are read through a getter of the field's name (DpiX(), TiffOrientation(),
// ExifFlash() ...) and written only through their setters, which keep the
// related fields in step.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/bitmap/iebitmap.h"
#include "core/hyiedefs.h"
#include "core/metadata/iedicomtags.h"
#include "core/metadata/ieicc.h"
#include "core/metadata/ieimaging_annot.h"
#include "core/metadata/ieiptc.h"
#include "core/metadata/iemarkers.h"
#include "core/metadata/ietags_handler.h"
#include "core/params/progress_record.h"
#include "core/params/lzw_slots.h"
#include "platform/graphics/geometry.h"
#include "platform/system/object.h"

class TVevuzIzIO;

// Value types of the field table.
using TIEStringList = std::vector<std::string>;
using TIEExifTagList = std::vector<int32_t>;
using TIEDouble2 = std::array<double, 2>;
using TIEDouble3 = std::array<double, 3>;
using TIEDouble6 = std::array<double, 6>;
using TIEInt2 = std::array<int32_t, 2>;
using TIEIcoSizes = std::array<TSize, 16>;
using TIEIcoBitCounts = std::array<int32_t, 16>;
using TIERawSwitches = std::array<uint8_t, 4>;

// Services of the owning I/O component that the parameters call back into.
// The I/O component installs them; while a slot is empty the owner counts as
// having no platform bitmap and no attached view.
//
// The size of the owner's platform bitmap; false when it has none.
using TIEParamsOwnerBitmapSizeProc = bool (*)(TVevuzIzIO* Owner, int32_t& Width, int32_t& Height);
// Passes a new horizontal (Vertical false) or vertical resolution on to the
// owner's attached view.
using TIEParamsOwnerViewDpiProc = void (*)(TVevuzIzIO* Owner, bool Vertical, int32_t Value);
extern TIEParamsOwnerBitmapSizeProc IEParamsOwnerBitmapSize;
extern TIEParamsOwnerViewDpiProc IEParamsOwnerViewDpi;

class TIOParamsVals : public TObject {
public:
    // Owner may be nullptr (dialogs, the multi-image companion).
    explicit TIOParamsVals(TVevuzIzIO* Owner);
    ~TIOParamsVals() override;
    TIOParamsVals(const TIOParamsVals&) = delete;
    TIOParamsVals& operator=(const TIOParamsVals&) = delete;

    // The I/O component these parameters belong to; not owned.
    TVevuzIzIO* Owner;

#define IEP_DECLARE_PUB(Type, Name) \
public:                             \
    Type Name{};
#define IEP_DECLARE_PRIV(Type, Name)                 \
private:                                             \
    Type F##Name{};                                  \
                                                     \
public:                                              \
    const Type& Name() const { return F##Name; }
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) IEP_DECLARE_##Access(Type, Name)
#define IEP_OWNED(Type, Name, Reset) \
public:                              \
    Type Name;
#define IEP_ONDEMAND(Type, Name, Reset, Create) \
public:                                         \
    std::unique_ptr<Type> Name;
#include "core/params/ioparams_fields.h"
#undef IEP_DECLARE_PUB
#undef IEP_DECLARE_PRIV

public:
    // Palette of the image read or to write: ColorMapCount entries in a
    // std::malloc block (see AllocColorMap); nullptr when there is none.
    TRGB* ColorMap = nullptr;

    // ---- Resets and copies
    // Every field back to its default; the constructor's reset.
    void SetDefaultParams();
    // Forgets the metadata of the last image; every load calls it first.
    // Sizes, resolution, palette, format options and document settings stay.
    void ResetInfo();
    // Forgets the EXIF and GPS data, the EXIF thumbnail, and the EXIF marker
    // of JpegMarkerList.
    void ResetExif();
    // Makes this object a copy of Source; nullptr or this object changes
    // nothing.
    void Assign(const TIOParamsVals* Source);
    // Copies only the writing options.
    void AssignCompressionInfo(const TIOParamsVals* Source);

    // ---- Palette
    // Frees the palette block and sets ColorMapCount to 0.
    void FreeColorMap();
    // Replaces the palette by Count black entries and returns them (nullptr
    // for a Count below 1).
    TRGB* AllocColorMap(int32_t Count);

    // ---- Setters that keep fields in step
    // DpiX and ExifXResolution; an attached view of the owner follows.
    void SetDpiX(int32_t Value);
    void SetDpiY(int32_t Value);
    // SetDpiX(Trunc(Value)), then ExifXResolution := Value exactly.
    void SetExifXResolution(double Value);
    void SetExifYResolution(double Value);
    // ImageIndex and the TIFF, DCX, GIF, ICO and CUR indexes.
    void SetImageIndex(int32_t Value);
    // ImageCount and the TIFF, AVI, GIF and media-file counts.
    void SetImageCount(int32_t Value);
    // The HD Photo, TIFF and JPEG flags.
    void SetApplyExifOrientation(bool Value);
    // The HD Photo and JPEG flags.
    void SetUseEmbeddedThumbnail(bool Value);
    void SetRawUseEmbeddedPreview(bool Value);
    // Both set TiffOrientation and ExifOrientation.
    void SetTiffOrientation(int32_t Value);
    void SetExifOrientation(int32_t Value);

    // Elements of the EXIF arrays. An index outside the array reads 0 and
    // writes nothing.
    int32_t GetExifIsoSpeedRating(int32_t Index) const;
    void SetExifIsoSpeedRating(int32_t Index, int32_t Value);
    double GetExifWhitePoint(int32_t Index) const;
    void SetExifWhitePoint(int32_t Index, double Value);
    double GetExifPrimaryChromaticities(int32_t Index) const;
    void SetExifPrimaryChromaticities(int32_t Index, double Value);
    double GetExifYCbCrCoefficients(int32_t Index) const;
    void SetExifYCbCrCoefficients(int32_t Index, double Value);
    double GetExifReferenceBlackWhite(int32_t Index) const;
    void SetExifReferenceBlackWhite(int32_t Index, double Value);

    // EXIF values that the EXIF writers write only when listed in ExifTags:
    // each setter stores the value, then lists its tag while the value is
    // set (not -1 or -1.0; not 0 for the two pixel dimensions).
#define IEP_EXIF_TAG(Name, Tag, Unset) void Set##Name(decltype(F##Name) Value);
#include "core/params/ioparams_fields.h"

    // Adds Tag to ExifTags unless present; removes it when present.
    void AddExifTag(int32_t Tag);
    void RemoveExifTag(int32_t Tag);

    // ---- Objects made on demand
    // The profile, made empty first when there is none; a new output
    // profile starts as the system's sRGB profile.
    TIEICC* GetInputIccProfile();
    TIEICC* GetOutputIccProfile();
    TIEICC* GetDefaultIccProfile();
    // ImagingAnnot, made first (with this object as parent) when there is none.
    TIEImagingAnnot* ImagingAnnotations();

private:
    friend struct IOParamsValsProbe;  // the field-by-field tests

    void KeepExifTag(int32_t Tag, bool Present);
};

// The registry's answer for a file type: its full name and first
// extension. The format registry installs it; while it is empty no file type
// has an entry.
using TIEFormatNameLookupProc = bool (*)(int32_t FileType, std::string& FullName, std::string& FirstExtension);
extern TIEFormatNameLookupProc IEFormatNameLookup;

// The text the open-picture dialog shows for the parameters of a file: the
// format's full name and extension, then what matters of its options.
std::string ParamsFormatDescription(const TIOParamsVals& Params);
