// Saving without naming a format: by the file's extension or by a given
// file-type id. Built-in formats go to the component's per-format members;
// formats registered from outside are written through their registry entry.

#include <memory>

#include "core/util/text_helpers.h"
#include "core/streams/safe_file_stream.h"
#include "io/dispatch/dispatch_internal.h"

namespace {

// The built-in format that saves a file of this extension (lower case, with
// its dot); 0 when the registry decides.
int32_t SaverOfExtension(const std::string& Ext)
{
    static const struct {
        const char* Ext;
        int32_t FileType;
    } Savers[] = {
        {".jpg", ioJPEG}, {".jpeg", ioJPEG}, {".jpe", ioJPEG},  {".jif", ioJPEG},  {".jp2", ioJP2},
        {".j2k", ioJ2K},  {".jpc", ioJ2K},   {".j2c", ioJ2K},   {".pcx", ioPCX},   {".dcx", ioDCX},
        {".gif", ioGIF},  {".tif", ioTIFF},  {".tiff", ioTIFF}, {".fax", ioTIFF},  {".g3f", ioTIFF},
        {".g3n", ioTIFF}, {".png", ioPNG},   {".bmp", ioBMP},   {".dib", ioBMP},   {".rle", ioBMP},
        {".tga", ioTGA},  {".targa", ioTGA}, {".vda", ioTGA},   {".icb", ioTGA},   {".vst", ioTGA},
        {".win", ioTGA},  {".pxm", ioPXM},   {".pbm", ioPXM},   {".pgm", ioPXM},   {".ppm", ioPXM},
        {".ico", ioICO},  {".wbmp", ioWBMP}, {".ps", ioPS},     {".eps", ioPS},    {".pdf", ioPDF},
        {".psd", ioPSD},  {".hdp", ioHDP},   {".wdp", ioHDP},
    };
    for (const auto& Saver : Savers)
        if (Ext == Saver.Ext)
            return Saver.FileType;
    return ioUnknown;
}

bool HasStreamSaver(int32_t FileType)
{
    switch (FileType) {
    case ioTIFF: case ioGIF: case ioJPEG: case ioPCX: case ioBMP: case ioICO: case ioPNG:
    case ioTGA: case ioPXM: case ioJP2: case ioJ2K: case ioWBMP: case ioPS: case ioPDF:
    case ioDCX: case ioPSD: case ioHDP:
        return true;
    default:
        return false;
    }
}

// The bitmap converted for the generic writer; on failure the save ends
// with Aborting and its notification.
bool PrepareGenericSave(TVevuzIzIO& IO)
{
    if (!IO.CheckBitmap()) {
        IO.DoFinishWork();
        return false;
    }
    if (!DispatchConvertForWriter(IO)) {
        DispatchFail(IO);
        return false;
    }
    return true;
}

}  // namespace

void TVevuzIzIO::SaveToFile(const std::string& FileName)
{
    if (FileName.empty())
        return;
    const int32_t Saver = SaverOfExtension(ExtractFileExtLowerW(FileName, true));
    if (Saver != ioUnknown && RunFileSaver(Saver, FileName))
        return;

    const TIEFileFormatInfo* Entry = FindFileFormatByExtension(ExtractFileExtLowerW(FileName, false));
    if (Entry == nullptr || Entry->WriteFunction == nullptr) {
        Aborting = true;
        return;
    }
    if (Entry->InternalFormat && RunFileSaver(Entry->FileType, FileName))
        return;
    if (ShouldRunAsync()) {
        RunOnIOThread(0, [this, FileName] { SaveToFile(FileName); });
        return;
    }

    Aborting = true;
    if (!PrepareGenericSave(*this))
        return;
    try {
        // Written beside the target and put in its place only when whole: a
        // writer that fails leaves the previous file as it was.
        TIESafeFileStream File(FileName);
        Aborting = false;
        Params->FileName = FileName;
        Params->FileType = Entry->FileType;
        DispatchWrite(*this, *Entry, &File);
        if (!Aborting)
            File.Commit();
    } catch (...) {
        Aborting = true;
        DoFinishWork();
        throw;
    }
    Params->FileName = FileName;
    Params->FileType = Entry->FileType;
    DoFinishWork();
}

void TVevuzIzIO::SaveToStreamFormat(TStream* Stream, int32_t FileType)
{
    if (HasStreamSaver(FileType) && RunStreamSaver(FileType, Stream))
        return;
    if (ShouldRunAsync()) {
        RunOnIOThread(6, [this, Stream, FileType] { SaveToStreamFormat(Stream, FileType); });
        return;
    }
    const TIEFileFormatInfo* Entry = FindFileFormat(FileType);
    if (Entry == nullptr || Entry->WriteFunction == nullptr) {
        Aborting = true;
        return;
    }
    Aborting = false;
    if (!PrepareGenericSave(*this))
        return;
    Params->FileType = FileType;
    try {
        DispatchWrite(*this, *Entry, Stream);
    } catch (...) {
        DoFinishWork();
        throw;
    }
    DoFinishWork();
}
