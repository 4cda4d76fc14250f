// Writing the image data: each stored row is turned back into PNG samples,
// filtered with the filter the writer's set allows, and deflated into
// "IDAT" chunks of the owner's MaxChunkSize.

#include <cstring>
#include <vector>

#include <zlib.h>

#include "controls/png/png_layout.h"
#include "controls/png/pngimage.h"
#include "platform/system/streams.h"

namespace {

// The leftmost pixel sits in the highest bits: at depth 4, x = 5 reads the low half of byte 2.
// Depth 2 needs no case, because such pictures are stored and written with 4 bits.
inline uint8_t PackedSample(const uint8_t* Src, int64_t x, int Depth)
{
    switch (Depth) {
    case 1: return (Src[x >> 3] >> (7 - (x & 7))) & 1;
    case 4: return (Src[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    default: return Src[x];
    }
}

// Count pixels of stored row Row, from ColumnStart every ColumnIncrement
// columns, as PNG samples at depth Depth (the header's, or 4 for 2-bit
// pictures) into Raw.
void GatherRow(const TChunkIHDR& H, uint8_t* Raw, int32_t Row, int64_t ColumnStart, int64_t ColumnIncrement,
               int64_t Count, int Depth, const uint8_t* Inverse)
{
    const uint8_t* Src = H.StoredRow(Row);
    const uint8_t* Alpha = H.AlphaRow(Row);
    const bool Deep = Depth == 16;
    switch (H.ColorType) {
    case 0:
    case 3:
        if (Deep) {
            for (int64_t i = 0; i < Count; ++i) {
                Raw[2 * i] = Src[ColumnStart + i * ColumnIncrement];
                // Only the high byte of a 16-bit sample is stored, so the low byte goes out as
                // zero: a sample loaded as 0x1234 is saved as 0x1200.
                Raw[2 * i + 1] = 0;
            }
        } else if (ColumnIncrement == 1 && ColumnStart == 0) {
            std::memcpy(Raw, Src, size_t((Count * Depth + 7) / 8));
        } else {
            // The samples are ORed in below and Raw is reused for each row, so bits of the row
            // before must be cleared first.
            std::memset(Raw, 0, size_t((Count * Depth + 7) / 8));
            for (int64_t i = 0; i < Count; ++i) {
                const uint8_t v = PackedSample(Src, ColumnStart + i * ColumnIncrement, Depth);
                switch (Depth) {
                case 1: Raw[i >> 3] |= uint8_t(v << (7 - (i & 7))); break;
                case 4: Raw[i >> 1] |= uint8_t(v << (i & 1 ? 0 : 4)); break;
                default: Raw[i] = v; break;
                }
            }
        }
        break;
    case 2:
        for (int64_t i = 0; i < Count; ++i) {
            // Stored pixels run blue, green, red and PNG wants red first, hence the reversed
            // indices. Inverse undoes the Gamma mapping applied on loading; grey and palette
            // samples skip it, since loading leaves them unmapped.
            const uint8_t* s = Src + (ColumnStart + i * ColumnIncrement) * 3;
            if (Deep) {
                uint8_t* d = Raw + 6 * i;
                d[0] = Inverse[s[2]], d[1] = 0, d[2] = Inverse[s[1]], d[3] = 0, d[4] = Inverse[s[0]], d[5] = 0;
            } else {
                uint8_t* d = Raw + 3 * i;
                d[0] = Inverse[s[2]], d[1] = Inverse[s[1]], d[2] = Inverse[s[0]];
            }
        }
        break;
    case 4:
        for (int64_t i = 0; i < Count; ++i) {
            const int64_t x = ColumnStart + i * ColumnIncrement;
            if (Deep) {
                uint8_t* d = Raw + 4 * i;
                d[0] = Src[x], d[1] = 0, d[2] = Alpha[x], d[3] = 0;
            } else {
                Raw[2 * i] = Src[x];
                Raw[2 * i + 1] = Alpha[x];
            }
        }
        break;
    case 6:
        for (int64_t i = 0; i < Count; ++i) {
            const int64_t x = ColumnStart + i * ColumnIncrement;
            const uint8_t* s = Src + x * 3;
            if (Deep) {
                uint8_t* d = Raw + 8 * i;
                d[0] = Inverse[s[2]], d[1] = 0, d[2] = Inverse[s[1]], d[3] = 0;
                d[4] = Inverse[s[0]], d[5] = 0, d[6] = Alpha[x], d[7] = 0;
            } else {
                uint8_t* d = Raw + 4 * i;
                d[0] = Inverse[s[2]], d[1] = Inverse[s[1]], d[2] = Inverse[s[0]], d[3] = Alpha[x];
            }
        }
        break;
    default: break;
    }
}

// Runs one deflate stream whose output buffer is exactly one chunk's data: each time it fills,
// Flush writes it as a chunk and starts it afresh. Call Write any number of times, then Finish
// once.
class TImageDataOutput {
public:
    TImageDataOutput(TChunkIDAT& Chunk, TStream& Stream, int Level, int32_t ChunkSize)
        : chunk_(Chunk), stream_(Stream), out_(size_t(ChunkSize))
    {
        std::memset(&z_, 0, sizeof z_);
        const int r = deflateInit(&z_, Level > 9 ? 9 : Level);
        if (r != Z_OK)
            RaisePngZlibError(r);
        z_.next_out = out_.data();
        z_.avail_out = uInt(out_.size());
    }
    ~TImageDataOutput() { deflateEnd(&z_); }

    void Write(const uint8_t* Data, size_t Size)
    {
        // The cast is there because zlib may declare next_in without const; deflate only reads the
        // input.
        z_.next_in = const_cast<Bytef*>(Data);
        z_.avail_in = uInt(Size);
        // All input is consumed before returning, so the caller may overwrite Data at once.
        while (z_.avail_in > 0) {
            const int r = deflate(&z_, Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible this time, so it does not end
            // the save.
            if (r < 0 && r != Z_BUF_ERROR)
                RaisePngZlibError(r);
            if (z_.avail_out == 0)
                Flush();
        }
    }

    void Finish()
    {
        // zlib may need several Z_FINISH calls to hand out what it still holds. A full buffer is
        // flushed before the end test, so the next call has room.
        for (;;) {
            const int r = deflate(&z_, Z_FINISH);
            if (r < 0 && r != Z_BUF_ERROR)
                RaisePngZlibError(r);
            if (z_.avail_out == 0)
                Flush();
            if (r == Z_STREAM_END)
                break;
        }
        // Writes the last, partly filled chunk. If the data ended exactly on a full buffer, Flush
        // has already reset avail_out and no empty chunk follows.
        if (z_.avail_out < out_.size())
            Flush();
    }

private:
    void Flush()
    {
        const size_t n = out_.size() - z_.avail_out;
        chunk_.WriteImageChunk(stream_, out_.data(), int32_t(n));
        z_.next_out = out_.data();
        z_.avail_out = uInt(out_.size());
    }

    TChunkIDAT& chunk_;
    TStream& stream_;
    std::vector<uint8_t> out_;
    z_stream z_;
};

// Chooses the filter of a row among Filters and leaves the filtered row
// (after its type byte) in Out.
class TFilterChooser {
public:
    // previous_ starts as zeros because PNG treats the row above the first one as zero.
    TFilterChooser(TFilters Filters, size_t RowBytes, size_t Offset)
        : filters_(Filters), rowBytes_(RowBytes), offset_(Offset), previous_(RowBytes, 0)
    {
        // One buffer per filter type lets the best row so far survive while later types are tried.
        for (auto& c : candidates_)
            c.assign(RowBytes + 1, 0);
    }

    // Filters Raw; returns the filter type byte and the row after it.
    const uint8_t* Filter(const uint8_t* Raw)
    {
        // Bits 0 to 4 stand for the five filter types, the bit number being the type byte written
        // to the file.
        const uint64_t Mask = filters_.Mask() & 0x1F;
        int Chosen = 0;
        if (Mask != 0 && Mask != (1u << pfNone)) {
            // Mask & (Mask - 1) clears the lowest set bit: 00100 leaves 0, so one filter and no
            // scoring, while 00110 leaves 00100.
            const bool Single = (Mask & (Mask - 1)) == 0;
            int64_t Best = 0;
            for (int t = 0; t <= 4; ++t) {
                if (!(Mask & (1u << t)))
                    continue;
                uint8_t* c = candidates_[size_t(t)].data();
                PngFilterRow(TFilter(t), Raw, previous_.data(), c + 1, rowBytes_, offset_);
                if (Single) {
                    Chosen = t;
                    break;
                }
                const int64_t Score = PngFilterScore(c + 1, rowBytes_);
                // The higher score wins, and a tie keeps the lower-numbered filter.
                if (Score > Best) {
                    Best = Score;
                    Chosen = t;
                }
            }
        }
        // Type 0 can be chosen without the loop having run, when its buffer still holds an earlier
        // row.
        if (Chosen == 0)
            std::memcpy(candidates_[0].data() + 1, Raw, rowBytes_);
        // Prediction works from unfiltered bytes, so Raw is kept rather than the filtered row, and
        // only after the loop has finished with the row above.
        std::memcpy(previous_.data(), Raw, rowBytes_);
        candidates_[size_t(Chosen)][0] = uint8_t(Chosen);
        return candidates_[size_t(Chosen)].data();
    }

private:
    TFilters filters_;
    size_t rowBytes_, offset_;
    std::vector<uint8_t> previous_;
    std::vector<uint8_t> candidates_[5];
};

void WriteRows(TImageDataOutput& Output, const TChunkIHDR& H, TFilters Filters, const uint8_t* Inverse, int Depth,
               int64_t Pixels, int64_t Rows, int64_t RowStart, int64_t RowIncrement, int64_t ColumnStart,
               int64_t ColumnIncrement)
{
    const int64_t RowBytes = PngBytesForPixels(Pixels, H.ColorType, uint8_t(Depth));
    // A pass without pixels writes nothing, not even filter type bytes. The second Adam7 pass
    // starts at column 4, so a picture 4 pixels wide has none there.
    if (RowBytes == 0 || Rows == 0)
        return;
    std::vector<uint8_t> Raw(size_t(RowBytes), 0);
    // Each pass gets its own chooser, since filtering must not reach back into the rows of the
    // pass before.
    TFilterChooser Chooser(Filters, size_t(RowBytes), size_t(PngPixelOffset(H.ColorType, uint8_t(Depth))));
    for (int64_t r = 0; r < Rows; ++r) {
        GatherRow(H, Raw.data(), int32_t(RowStart + r * RowIncrement), ColumnStart, ColumnIncrement, Pixels, Depth,
                  Inverse);
        // The extra byte is the filter type. The returned pointer refers to the chooser's own
        // buffer, which the next Filter call may overwrite.
        Output.Write(Chooser.Filter(Raw.data()), size_t(RowBytes) + 1);
    }
}

} // namespace

void TChunkIDAT::WriteImageChunk(TStream& Stream, const uint8_t* Data, int32_t Size) const
{
    WriteFramed(Stream, Data, Size);
}

bool TChunkIDAT::SaveToStream(TStream& Stream)
{
    const TChunkIHDR* H = Header();
    if (!H || H->ImageData.empty())
        throw EPNGHeaderNotPresent();
    const TPNGObject* Owner = this->Owner();
    // Loading widens 2-bit samples to 4 bits, so they are written at that depth.
    const int Depth = H->BitDepth == 2 ? 4 : H->BitDepth;
    const uint8_t* Inverse = Owner->InverseGammaTable.data();
    // A single output serves all passes, because the image data must form one continuous zlib
    // stream however many chunks it spans.
    TImageDataOutput Output(*this, Stream, Owner->DeflateLevel(), Owner->MaxChunkSize());
    if (Owner->Interlacing() == 0) {
        WriteRows(Output, *H, Owner->FilterSet(), Inverse, Depth, H->Width, H->Height, 0, 1, 0, 1);
    } else {
        for (const TAdam7Pass& Pass : Adam7Passes)
            WriteRows(Output, *H, Owner->FilterSet(), Inverse, Depth, Adam7PassWidth(Pass, H->Width),
                      Adam7PassHeight(Pass, H->Height), Pass.RowStart, Pass.RowIncrement, Pass.ColumnStart,
                      Pass.ColumnIncrement);
    }
    // Needed after the last row: the destructor frees the deflate state but writes none of the
    // pending data.
    Output.Finish();
    return true;
}
