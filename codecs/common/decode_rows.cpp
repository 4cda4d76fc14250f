#include "codecs/common/decode_rows.h"

#include <algorithm>
#include <vector>

namespace {

// The bytes read from the result file at a time.
constexpr int64_t BandBytes = int64_t(4) << 20;

// Restores a bitmap's access mode however the copy ends.
struct TAccessMode {
    TIEBitmap& Bitmap;
    uint8_t Saved;
    TAccessMode(TIEBitmap& B, uint8_t Mode) : Bitmap(B), Saved(B.AccessMode) { B.AccessMode = Mode; }
    ~TAccessMode() { Bitmap.AccessMode = Saved; }
    TAccessMode(const TAccessMode&) = delete;
    TAccessMode& operator=(const TAccessMode&) = delete;
};

}  // namespace

bool CopyDecodedRows(const TSharedFile& Result, const TDecodedRows& Layout, int32_t Rows, size_t Copied,
                     TIEBitmap& Bitmap, const std::atomic<bool>* Cancel)
{
    if (Rows < 0 || Rows > Layout.Stored || Layout.RowLength < 1 || Copied > size_t(Layout.RowLength))
        return false;
    const size_t Length = size_t(Layout.RowLength);
    if (Layout.Offset + Length * size_t(Layout.Stored) > Result.Size())
        return false;
    // Row Y's place among the stored rows.
    const auto StoredIndex = [&](int32_t Y) { return Layout.LastFirst ? Layout.Stored - 1 - Y : Y; };
    // A bitmap in a temporary file reads nothing of a row about to be
    // written whole.
    TAccessMode Mode(Bitmap, Copied == size_t(Bitmap.GetRowLen()) ? ieaWrite : uint8_t(ieaRead | ieaWrite));
    const int32_t PerBand = int32_t(std::clamp<int64_t>(BandBytes / Layout.RowLength, 1, std::max(Rows, 1)));
    std::vector<uint8_t> Band;
    Band.resize(size_t(PerBand) * Length);
    for (int32_t Top = 0; Top < Rows; Top += PerBand) {
        if (Cancel != nullptr && Cancel->load(std::memory_order_relaxed))
            return false;
        const int32_t Count = std::min(PerBand, Rows - Top);
        // The band's rows lie together in the file, in the one order or the
        // other.
        const int32_t First = std::min(StoredIndex(Top), StoredIndex(Top + Count - 1));
        if (!Result.ReadAt(Layout.Offset + size_t(First) * Length, Band.data(), size_t(Count) * Length))
            return false;
        for (int32_t R = 0; R < Count; ++R) {
            const int32_t Y = Top + R;
            std::copy_n(Band.data() + size_t(StoredIndex(Y) - First) * Length, Copied, Bitmap.GetScanline(Y));
        }
    }
    Bitmap.UnmapAllRows();
    return true;
}
