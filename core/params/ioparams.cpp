/*
 * Keeps one image's parameters consistent by including the field table,
 * core/params/ioparams_fields.h, several times, each time with different macros, so that one row
 * yields a default, a reset, a copy or a setter. A field added to the table therefore takes part
 * in these passes without an edit here. Setters write the fields that must agree and, for the
 * resolution, call the owner through two installable function pointers. The palette is the one
 * block freed by hand, so its pointer and count change together.
 */
#include "core/params/ioparams.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "platform/system/rounding.h"
#include "core/defaults/view_defaults.h"

TIEParamsOwnerBitmapSizeProc IEParamsOwnerBitmapSize = nullptr;
TIEParamsOwnerViewDpiProc IEParamsOwnerViewDpi = nullptr;

namespace {

// ---- Helpers of the default expressions of the field table

template <class T, size_t N>
std::array<T, N> IEFilled(T Value)
{
    // Brace initialisation with one value would set the first element and zero the rest; fill
    // gives every element the value, so three elements of -1.0 are all -1.0.
    std::array<T, N> A;
    A.fill(Value);
    return A;
}

TIEIcoSizes IEIcoSizesDefault()
{
    // Only the first of the 16 entries is given a size; the empty braces value-initialise the
    // others.
    TIEIcoSizes Sizes{};
    Sizes[0] = TSize{64, 64};
    return Sizes;
}

TIEIcoBitCounts IEIcoBitCountsDefault()
{
    TIEIcoBitCounts Counts{};
    Counts[0] = 8;
    return Counts;
}

// Today's local date as a date-time value (days since 30 December 1899),
// time of day 0.
double IECurrentDate()
{
    using namespace std::chrono;
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    localtime_r(&Now, &Local);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections.
    const year_month_day Today{year{Local.tm_year + 1900}, month{unsigned(Local.tm_mon + 1)},
                               day{unsigned(Local.tm_mday)}};
    const year_month_day Epoch{year{1899}, month{12}, day{30}};
    // Both dates are taken as plain calendar days, so no time zone or daylight saving shift enters
    // the difference: 1 January 1900 gives 2.0.
    return double((sys_days(Today) - sys_days(Epoch)).count());
}

// ---- Generic handling of the owned containers

template <class T>
void IEClearContent(T& Container)
{
    // The branch is chosen at compile time, and the other is discarded, so a type needs only one
    // of the two spellings.
    if constexpr (requires { Container.Clear(); })
        Container.Clear();
    else
        Container.clear();
}

template <class T>
void IECopyContent(T& Dest, const T& Source)
{
    if constexpr (requires { Dest.Assign(&Source); })
        Dest.Assign(&Source);
    else
        Dest = Source;
}

// The names must match the Reset column of the table, since the reset macros paste that column
// after IEPReset::. KEEP rows match neither ResetInfo nor ResetExif, so of the resets only
// SetDefaultParams touches them.
enum class IEPReset { KEEP, INFO, EXIF };

// An EXIF block in a marker payload: "Exif" and its terminating zero.
bool IsExifPayload(const TIEMarkerList& List, int32_t Index)
{
    // The length is tested first so that memcmp never reads past a short payload. Five bytes take
    // in the literal's own zero, so "Exif" followed by another character does not match.
    return List.GetMarkerLength(Index) >= 5 && std::memcmp(List.GetMarkerData(Index), "Exif", 5) == 0;
}

template <size_t N, class T>
T ElementOf(const std::array<T, N>& A, int32_t Index)
{
    // For a two-element array, indexes 0 and 1 are read, while -1 and 2 give 0.
    return Index >= 0 && size_t(Index) < N ? A[size_t(Index)] : T(0);
}

template <size_t N, class T>
void SetElement(std::array<T, N>& A, int32_t Index, T Value)
{
    if (Index >= 0 && size_t(Index) < N)
        A[size_t(Index)] = Value;
}

constexpr uint8_t MarkerAPP1 = 0xE1;

}  // namespace

// Where a field of the table is stored.
#define IEP_S_PUB(Name) Name
#define IEP_S_PRIV(Name) F##Name

TIOParamsVals::TIOParamsVals(TVevuzIzIO* AOwner) : Owner(AOwner)
{
    SetDefaultParams();
}

TIOParamsVals::~TIOParamsVals()
{
    FreeColorMap();
}

void TIOParamsVals::SetDefaultParams()
{
    // The palette block has to go before the field defaults are stored, while pointer and count
    // still belong together.
    FreeColorMap();
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) IEP_S_##Access(Name) = Default;
#define IEP_OWNED(Type, Name, Reset) IEClearContent(Name);
#define IEP_ONDEMAND(Type, Name, Reset, Create) Name.reset();
#include "core/params/ioparams_fields.h"

    if (Owner != nullptr) {
        int32_t OwnerWidth = 0;
        int32_t OwnerHeight = 0;
        // When the hook is empty or reports no bitmap, Width and Height keep the defaults the
        // table has just given them.
        if (IEParamsOwnerBitmapSize != nullptr && IEParamsOwnerBitmapSize(Owner, OwnerWidth, OwnerHeight)) {
            Width = OwnerWidth;
            Height = OwnerHeight;
        }
        // The setters are used instead of plain stores so that the owner's view hears of the
        // default resolution too.
        SetDpiX(DefaultDpiX);
        SetDpiY(DefaultDpiY);
    }
    // The EXIF resolution and orientation start unset, whatever the setters
    // above wrote into them.
    ResetExif();
}

void TIOParamsVals::ResetInfo()
{
// Values are stored directly, not through the setters, so this pass never calls the owner back.
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) \
    if (IEPReset::Reset == IEPReset::INFO)                               \
        IEP_S_##Access(Name) = Default;
#define IEP_OWNED(Type, Name, Reset)       \
    if (IEPReset::Reset == IEPReset::INFO) \
        IEClearContent(Name);
#define IEP_ONDEMAND(Type, Name, Reset, Create) \
    if (IEPReset::Reset == IEPReset::INFO)      \
        Name.reset();
#include "core/params/ioparams_fields.h"
    ResetExif();
}

void TIOParamsVals::ResetExif()
{
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) \
    if (IEPReset::Reset == IEPReset::EXIF)                               \
        IEP_S_##Access(Name) = Default;
#define IEP_OWNED(Type, Name, Reset)       \
    if (IEPReset::Reset == IEPReset::EXIF) \
        IEClearContent(Name);
#define IEP_ONDEMAND(Type, Name, Reset, Create) \
    if (IEPReset::Reset == IEPReset::EXIF)      \
        Name.reset();
#include "core/params/ioparams_fields.h"

    for (int32_t i = 0; i < JpegMarkerList.Count(); ++i)
        if (JpegMarkerList.GetMarkerType(i) == MarkerAPP1 && IsExifPayload(JpegMarkerList, i)) {
            // Deleting shifts the later indexes, so the loop ends here; at most one marker is
            // removed per call.
            JpegMarkerList.Delete(i);
            break;
        }
}

// How Assign and AssignCompressionInfo copy one field (Src is the source).
#define IEP_COPY_PLAIN(Store) Store = Src.Store;
// These copies go through the setters, so this object's own owner is notified. SetDpiX also
// overwrites the EXIF resolution with the whole number: a row copying an exact 72.5 must come
// later in the table, or 72 would remain.
#define IEP_COPY_DPIX(Store) SetDpiX(Src.Store);
#define IEP_COPY_DPIY(Store) SetDpiY(Src.Store);
// SetImageIndex overwrites the index of every format it covers, so rows that copy a differing
// per-format index must follow this one in the table.
#define IEP_COPY_INDEX(Store) SetImageIndex(Src.Store);
#define IEP_COPY_ORIENT(Store) SetTiffOrientation(Src.Store);
#define IEP_COPY_THUMB(Store) SetUseEmbeddedThumbnail(Src.Store);

void TIOParamsVals::Assign(const TIOParamsVals* Source)
{
    // Copying from itself would free the palette below before it could be read.
    if (Source == nullptr || Source == this)
        return;
    const TIOParamsVals& Src = *Source;

    // The palette block first: FreeColorMap zeroes the count, which the
    // field copies below then take from the source.
    FreeColorMap();
    if (Src.ColorMap != nullptr && Src.ColorMapCount > 0) {
        AllocColorMap(Src.ColorMapCount);
        std::memcpy(ColorMap, Src.ColorMap, size_t(Src.ColorMapCount) * sizeof(TRGB));
    }

#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) IEP_COPY_##Copy(IEP_S_##Access(Name))
#define IEP_OWNED(Type, Name, Reset) IECopyContent(Name, Src.Name);
// An object already present is reused, so pointers handed out by the getters stay valid across a
// copy; they dangle only when the source has none and the reset frees it.
#define IEP_ONDEMAND(Type, Name, Reset, Create) \
    if (Src.Name) {                             \
        if (!Name)                              \
            Name.reset(Create);                 \
        Name->Assign(Src.Name.get());           \
    } else {                                    \
        Name.reset();                           \
    }
#include "core/params/ioparams_fields.h"
}

void TIOParamsVals::AssignCompressionInfo(const TIOParamsVals* Source)
{
    if (Source == nullptr || Source == this)
        return;
    const TIOParamsVals& Src = *Source;
// Only plain fields are copied here; palette block, owned containers and on-demand objects stay as
// they are. A flagged row still uses its Copy rule, setters and owner callbacks included.
#define IEP_FIELD(Access, Type, Name, Default, Reset, Copy, Compression) \
    if (Compression) {                                                   \
        IEP_COPY_##Copy(IEP_S_##Access(Name))                            \
    }
#include "core/params/ioparams_fields.h"
}

void TIOParamsVals::FreeColorMap()
{
    // free accepts nullptr, and both members are reset, so repeated calls do no harm.
    std::free(ColorMap);
    ColorMap = nullptr;
    ColorMapCount = 0;
}

TRGB* TIOParamsVals::AllocColorMap(int32_t Count)
{
    FreeColorMap();
    if (Count < 1)
        return nullptr;
    // calloc zeroes the entries, which makes them black, and pairs with the free in FreeColorMap.
    // If it fails, the old palette is already gone, but pointer and count still agree on "none".
    ColorMap = static_cast<TRGB*>(std::calloc(size_t(Count), sizeof(TRGB)));
    if (ColorMap == nullptr)
        throw std::bad_alloc();
    ColorMapCount = Count;
    return ColorMap;
}

void TIOParamsVals::SetDpiX(int32_t Value)
{
    FDpiX = Value;
    FExifXResolution = Value;
    if (Owner != nullptr && IEParamsOwnerViewDpi != nullptr)
        IEParamsOwnerViewDpi(Owner, false, Value);
}

void TIOParamsVals::SetDpiY(int32_t Value)
{
    FDpiY = Value;
    FExifYResolution = Value;
    if (Owner != nullptr && IEParamsOwnerViewDpi != nullptr)
        IEParamsOwnerViewDpi(Owner, true, Value);
}

void TIOParamsVals::SetExifXResolution(double Value)
{
    // The order matters: SetDpiX stores the truncated value in both fields, then the exact one
    // replaces the EXIF copy. 72.9 leaves FDpiX at 72 and FExifXResolution at 72.9.
    SetDpiX(Trunc(Value));
    FExifXResolution = Value;
}

void TIOParamsVals::SetExifYResolution(double Value)
{
    SetDpiY(Trunc(Value));
    FExifYResolution = Value;
}

void TIOParamsVals::SetImageIndex(int32_t Value)
{
    FImageIndex = Value;
    TiffImageIndex = Value;
    DcxImageIndex = Value;
    GifImageIndex = Value;
    IcoImageIndex = Value;
    CurImageIndex = Value;
}

void TIOParamsVals::SetImageCount(int32_t Value)
{
    FImageCount = Value;
    TiffImageCount = Value;
    AviFrameCount = Value;
    GifImageCount = Value;
    MediaFileFrameCount = Value;
}

void TIOParamsVals::SetApplyExifOrientation(bool Value)
{
    HdpApplyExifOrientation = Value;
    TiffApplyExifOrientation = Value;
    JpegApplyExifOrientation = Value;
}

void TIOParamsVals::SetUseEmbeddedThumbnail(bool Value)
{
    HdpUseEmbeddedThumbnail = Value;
    JpegUseEmbeddedThumbnail = Value;
}

void TIOParamsVals::SetRawUseEmbeddedPreview(bool Value)
{
    RawUseEmbeddedPreview = Value;
}

void TIOParamsVals::SetTiffOrientation(int32_t Value)
{
    FTiffOrientation = Value;
    FExifOrientation = Value;
}

void TIOParamsVals::SetExifOrientation(int32_t Value)
{
    FTiffOrientation = Value;
    FExifOrientation = Value;
}

int32_t TIOParamsVals::GetExifIsoSpeedRating(int32_t Index) const
{
    return ElementOf(FExifISOSpeedRatings, Index);
}

void TIOParamsVals::SetExifIsoSpeedRating(int32_t Index, int32_t Value)
{
    SetElement(FExifISOSpeedRatings, Index, Value);
}

double TIOParamsVals::GetExifWhitePoint(int32_t Index) const
{
    return ElementOf(FExifWhitePoint, Index);
}

void TIOParamsVals::SetExifWhitePoint(int32_t Index, double Value)
{
    SetElement(FExifWhitePoint, Index, Value);
}

double TIOParamsVals::GetExifPrimaryChromaticities(int32_t Index) const
{
    return ElementOf(FExifPrimaryChromaticities, Index);
}

void TIOParamsVals::SetExifPrimaryChromaticities(int32_t Index, double Value)
{
    SetElement(FExifPrimaryChromaticities, Index, Value);
}

double TIOParamsVals::GetExifYCbCrCoefficients(int32_t Index) const
{
    return ElementOf(FExifYCbCrCoefficients, Index);
}

void TIOParamsVals::SetExifYCbCrCoefficients(int32_t Index, double Value)
{
    SetElement(FExifYCbCrCoefficients, Index, Value);
}

double TIOParamsVals::GetExifReferenceBlackWhite(int32_t Index) const
{
    return ElementOf(FExifReferenceBlackWhite, Index);
}

void TIOParamsVals::SetExifReferenceBlackWhite(int32_t Index, double Value)
{
    SetElement(FExifReferenceBlackWhite, Index, Value);
}

// Each tag row of the table becomes one setter, its parameter type taken from the field. Storing
// the Unset value also takes the tag out of ExifTags, so list and value cannot drift apart while
// the setter is used.
#define IEP_EXIF_TAG(Name, Tag, Unset)                          \
    void TIOParamsVals::Set##Name(decltype(F##Name) Value)      \
    {                                                           \
        F##Name = Value;                                        \
        KeepExifTag(Tag, Value != Unset);                       \
    }
#include "core/params/ioparams_fields.h"

void TIOParamsVals::KeepExifTag(int32_t Tag, bool Present)
{
    if (Present)
        AddExifTag(Tag);
    else
        RemoveExifTag(Tag);
}

void TIOParamsVals::AddExifTag(int32_t Tag)
{
    // Tags stay unique, which is why RemoveExifTag need erase only one entry; a new tag goes to
    // the end.
    if (std::find(ExifTags.begin(), ExifTags.end(), Tag) == ExifTags.end())
        ExifTags.push_back(Tag);
}

void TIOParamsVals::RemoveExifTag(int32_t Tag)
{
    auto It = std::find(ExifTags.begin(), ExifTags.end(), Tag);
    // Erasing end() is undefined, so an absent tag must be caught here.
    if (It != ExifTags.end())
        ExifTags.erase(It);
}

TIEICC* TIOParamsVals::GetInputIccProfile()
{
    if (!InputIccProfile)
        InputIccProfile = std::make_unique<TIEICC>();
    // The object stays owned by these parameters, and SetDefaultParams frees it. Asking through
    // the getter creates a profile, so test the member itself to learn whether one exists.
    return InputIccProfile.get();
}

TIEICC* TIOParamsVals::GetOutputIccProfile()
{
    if (!OutputIccProfile) {
        // The profile is loaded before it is stored: should loading throw, the member stays empty
        // and the next call starts afresh.
        auto Profile = std::make_unique<TIEICC>();
        Profile->LoadSystemSRGB();
        OutputIccProfile = std::move(Profile);
    }
    return OutputIccProfile.get();
}

TIEICC* TIOParamsVals::GetDefaultIccProfile()
{
    if (!DefaultIccProfile)
        DefaultIccProfile = std::make_unique<TIEICC>();
    return DefaultIccProfile.get();
}

TIEImagingAnnot* TIOParamsVals::ImagingAnnotations()
{
    if (!ImagingAnnot)
        ImagingAnnot = std::make_unique<TIEImagingAnnot>(this);
    return ImagingAnnot.get();
}
