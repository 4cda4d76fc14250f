/*
 * Maps numeric format ids to MIME types and moves blocks of bytes to and from the Qt clipboard
 * under those types. Names registered here live in one list for the whole process, and an id is a
 * position in that list, so a name has to be registered before its id can be stored or queried.
 * Text takes Qt's own text calls instead, and a bitmap can only be asked about here.
 */
#include "platform/windowing/input/clipboard_formats.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cctype>
#include <mutex>

#include "platform/windowing/input/clipboard.h"
#include "platform/windowing/input/clipboard_bitmap.h"
#include "platform/windowing/input/clipboard_put.h"

namespace {

// Guards the list below. It is not recursive, so ClipboardFormatMimeType, which takes it, must not
// be called while it is held.
std::mutex RegistryLock;
std::vector<std::string>& RegisteredNames()
{
    static std::vector<std::string> Names;
    return Names;
}

// Ids are this base plus the index in the list: the third name registered gets 0xC002. Entries are
// never removed or reordered, which keeps ids valid for the life of the process.
constexpr uint32_t FirstRegisteredFormat = 0xC000;

std::string Lower(const std::string& S)
{
    std::string Out = S;
    // The cast to unsigned char matters: tolower is undefined for negative values, which bytes of
    // UTF-8 letters can be.
    for (char& C : Out)
        C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
    return Out;
}

}  // namespace

uint32_t RegisterClipboardFormat(const std::string& Name)
{
    if (Name.empty())
        return 0;
    std::lock_guard<std::mutex> Guard(RegistryLock);
    std::vector<std::string>& Names = RegisteredNames();
    const std::string Key = Lower(Name);
    for (size_t I = 0; I < Names.size(); ++I)
        if (Names[I] == Key)
            return FirstRegisteredFormat + static_cast<uint32_t>(I);
    Names.push_back(Key);
    return FirstRegisteredFormat + static_cast<uint32_t>(Names.size() - 1);
}

std::string ClipboardFormatMimeType(uint32_t Format)
{
    if (Format == CF_TEXT)
        return "text/plain";
    std::lock_guard<std::mutex> Guard(RegistryLock);
    const std::vector<std::string>& Names = RegisteredNames();
    if (Format < FirstRegisteredFormat || Format - FirstRegisteredFormat >= Names.size())
        return {};
    // A name registered as "My Data" is stored as "my data" and gives "application/x-my-data".
    std::string Mime = "application/x-";
    for (char C : Names[Format - FirstRegisteredFormat])
        Mime += std::isalnum(static_cast<unsigned char>(C)) ? C : '-';
    return Mime;
}

bool SetClipboardBlocks(const std::vector<TClipboardBlock>& Blocks)
{
    if (!OpenClipboard())
        return false;
    // Every format is checked before the clipboard is touched, so one unknown id leaves its
    // present contents alone. CF_BITMAP is refused too, as it lies below the registered range.
    for (const TClipboardBlock& Block : Blocks)
        if (Block.Format != CF_TEXT && ClipboardFormatMimeType(Block.Format).empty())
            return false;
    // May run several times while the clipboard is being claimed, so it builds a fresh object from
    // Blocks on each call.
    return PutOnClipboard([&Blocks] {
        auto* Mime = new QMimeData;
        for (const TClipboardBlock& Block : Blocks) {
            const QByteArray Data(Block.Data.data(), static_cast<qsizetype>(Block.Data.size()));
            if (Block.Format == CF_TEXT)
                Mime->setText(QString::fromUtf8(Data));
            else
                Mime->setData(QString::fromStdString(ClipboardFormatMimeType(Block.Format)), Data);
        }
        return Mime;
    });
}

bool IsClipboardFormatAvailable(uint32_t Format)
{
    if (!OpenClipboard())
        return false;
    const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
    if (Mime == nullptr)
        return false;
    if (Format == CF_TEXT)
        return Mime->hasText();
    if (Format == CF_BITMAP)
        return Mime->hasImage();
    const std::string Type = ClipboardFormatMimeType(Format);
    return !Type.empty() && Mime->hasFormat(QString::fromStdString(Type));
}

std::optional<std::string> GetClipboardBlock(uint32_t Format)
{
    if (!IsClipboardFormatAvailable(Format))
        return std::nullopt;
    const QMimeData* Mime = QGuiApplication::clipboard()->mimeData();
    if (Format == CF_TEXT)
        return Mime->text().toStdString();
    const QByteArray Bytes = Mime->data(QString::fromStdString(ClipboardFormatMimeType(Format)));
    // The explicit size keeps zero bytes inside the data.
    return std::string(Bytes.constData(), static_cast<size_t>(Bytes.size()));
}
