/*
 * Keeps a process-wide list of picture readers, guarded by a mutex, and loads a file through the
 * reader its extension selects. Extensions are normalised before they are stored or sought, so
 * keys compare directly. Loading works on a copy of the entry, outside the lock.
 */
#include "platform/windowing/controls/picture_classes.h"

#include <algorithm>
#include <mutex>

#include "platform/system/exceptions.h"
#include "platform/system/files.h"
#include "platform/system/streams.h"
#include "platform/windowing/controls/image_control.h"

namespace {

struct TRegistry {
    std::mutex Lock;
    std::vector<TGraphicFileFormat> Formats;
};

TRegistry& Registry()
{
    // Built on first use, so static initialisers elsewhere can already register classes.
    static TRegistry R;
    return R;
}

// Strips one leading dot and lowers ASCII letters only: ".PNG" becomes "png", and other bytes stay
// as they are.
std::string NormalExtension(std::string Extension)
{
    if (!Extension.empty() && Extension[0] == '.')
        Extension.erase(0, 1);
    std::transform(Extension.begin(), Extension.end(), Extension.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return Extension;
}

} // namespace

void RegisterGraphicFileFormat(const std::string& Extension, const std::string& Description, TGraphicReader Reader)
{
    const std::string Ext = NormalExtension(Extension);
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    for (auto& f : R.Formats)
        if (f.Extension == Ext) {
            // Replacing in place keeps the entry's position in the list and each extension unique.
            f.Description = Description;
            f.Reader = std::move(Reader);
            return;
        }
    R.Formats.push_back({Ext, Description, std::move(Reader)});
}

void UnregisterGraphicFileFormat(const std::string& Extension)
{
    const std::string Ext = NormalExtension(Extension);
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    R.Formats.erase(std::remove_if(R.Formats.begin(), R.Formats.end(),
                                   [&](const TGraphicFileFormat& f) { return f.Extension == Ext; }),
                    R.Formats.end());
}

std::vector<TGraphicFileFormat> GraphicFileFormats()
{
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    return R.Formats;
}

bool FindGraphicFileFormat(const std::string& Extension, TGraphicFileFormat* Format)
{
    const std::string Ext = NormalExtension(Extension);
    auto& R = Registry();
    std::lock_guard<std::mutex> Guard(R.Lock);
    for (const auto& f : R.Formats)
        if (f.Extension == Ext) {
            // A copy lets the caller run Reader after the lock is released, so a reader may use
            // the registry itself without deadlock.
            if (Format)
                *Format = f;
            return true;
        }
    return false;
}

void LoadPictureFromFile(TPicture& Picture, const std::string& FileName)
{
    const std::string Ext = NormalExtension(ExtractFileExt(FileName));
    TGraphicFileFormat Format;
    // Checked before the file is opened; an entry with an empty Reader counts as unknown.
    if (!FindGraphicFileFormat(Ext, &Format) || !Format.Reader)
        throw EInvalidGraphic("Unknown picture file extension (." + Ext + ")");
    TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
    // The reader finishes before SetGraphicOwned is called, so an exception from it cannot disturb
    // Picture.
    Picture.SetGraphicOwned(Format.Reader(File));
}
