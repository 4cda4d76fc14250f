#include "platform/metafile/svg_pieces.h"

#include <glib.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/metafile/svg_flood.h"
#include "platform/metafile/svg_region.h"
#include "platform/metafile/svg_rop.h"

// The cut is found by a scan of the markup alone (tags, comments, CDATA,
// processing instructions, the document type): a piece is the text between
// two cuts copied as it is, so what the renderer reads in the pieces is
// what it would have read in the whole. Whatever the scan does not check
// (attributes, entities, characters) the renderer checks in each piece.

namespace {

// Style sheets and fonts, which apply without being named, are repeated at
// the start of later pieces while they take no more than this much text:
// past it, a later piece goes without them rather than every piece
// carrying a file's worth. What a piece names (url(#...), href="#...")
// reaches it whatever its size.
constexpr size_t SharedBytes = size_t(16) << 10;
// Groups whose start tags take more than this stay uncut, so that a
// document of huge attributes is not repeated piece after piece.
constexpr size_t OpenBytes = size_t(16) << 10;

bool Stopped(const std::atomic<bool>* Stop)
{
    return Stop != nullptr && Stop->load(std::memory_order_relaxed);
}

// The local name: what follows the prefix.
std::string_view LocalName(std::string_view Name)
{
    const size_t Colon = Name.find(':');
    return Colon == std::string_view::npos ? Name : Name.substr(Colon + 1);
}

bool IsSpace(char C);

// Whether the start tag Tag sets Name as an attribute or a style property
// (a whole word: "opacity" is not found in "fill-opacity").
bool SetsProperty(std::string_view Tag, std::string_view Name)
{
    for (size_t At = Tag.find(Name); At != std::string_view::npos; At = Tag.find(Name, At + 1)) {
        const char Before = At == 0 ? ' ' : Tag[At - 1];
        const size_t After = At + Name.size();
        if (!(IsSpace(Before) || Before == ';' || Before == '"' || Before == '\''))
            continue;
        size_t I = After;
        while (I < Tag.size() && IsSpace(Tag[I]))
            ++I;
        if (I < Tag.size() && (Tag[I] == '=' || Tag[I] == ':'))
            return true;
    }
    return false;
}

// A group whose children may be drawn in several pieces: not one whose
// effect applies to its drawing as a whole (its opacity, mask or filter,
// a raster operation that combines what it draws with the pixels below),
// since each piece would apply it on its own.
bool IsGroup(std::string_view Name, std::string_view Tag)
{
    const std::string_view L = LocalName(Name);
    if (L != "g" && L != "a" && L != "svg")
        return false;
    return !SetsProperty(Tag, "opacity") && !SetsProperty(Tag, "mask") && !SetsProperty(Tag, "filter") &&
           !SetsProperty(Tag, SvgRopAttribute);
}

// Definitions that apply without being named.
bool IsGlobalDefinition(std::string_view Name)
{
    const std::string_view L = LocalName(Name);
    return L == "style" || L == "font" || L == "font-face";
}

bool IsDefinition(std::string_view Name)
{
    static constexpr std::string_view Names[] = {"defs",     "linearGradient", "radialGradient", "solidColor",
                                                 "pattern",  "clipPath",       "mask",           "marker",
                                                 "symbol",   "filter",         "style",          "font",
                                                 "font-face"};
    const std::string_view L = LocalName(Name);
    for (std::string_view N : Names)
        if (L == N)
            return true;
    return false;
}

bool IsSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// The name that follows a '#' at At in Text, up to a quote, a bracket or a
// space.
std::string_view NameAt(std::string_view Text, size_t At)
{
    size_t End = At;
    while (End < Text.size() && Text[End] != '"' && Text[End] != '\'' && Text[End] != ')' && !IsSpace(Text[End]))
        ++End;
    return Text.substr(At, End - At);
}

// Each id="..." in Text.
template <typename F>
void ForEachId(std::string_view Text, F&& Found)
{
    for (size_t At = Text.find("id="); At != std::string_view::npos; At = Text.find("id=", At + 3)) {
        if (At == 0 || !IsSpace(Text[At - 1]) || At + 4 > Text.size())
            continue;
        const char Quote = Text[At + 3];
        if (Quote != '"' && Quote != '\'')
            continue;
        const size_t End = Text.find(Quote, At + 4);
        if (End != std::string_view::npos && End > At + 4)
            Found(Text.substr(At + 4, End - At - 4));
    }
}

// Each name Text refers to: url(#name) (quoted or not) and href="#name".
template <typename F>
void ForEachReference(std::string_view Text, F&& Found)
{
    for (size_t At = Text.find("url("); At != std::string_view::npos; At = Text.find("url(", At + 4)) {
        size_t I = At + 4;
        while (I < Text.size() && (IsSpace(Text[I]) || Text[I] == '"' || Text[I] == '\''))
            ++I;
        if (I < Text.size() && Text[I] == '#')
            Found(NameAt(Text, I + 1));
    }
    for (size_t At = Text.find("href="); At != std::string_view::npos; At = Text.find("href=", At + 5)) {
        if (At + 7 <= Text.size() && (Text[At + 5] == '"' || Text[At + 5] == '\'') && Text[At + 6] == '#')
            Found(NameAt(Text, At + 7));
    }
}

// One piece of markup at a '<'.
struct TMarkup {
    enum TKind { Start, Finish, Other } Type = Other;
    std::string_view Name;
    bool Empty = false;  // <name ... />
    size_t Begin = 0, End = 0;  // the markup's bytes, End past its '>'
};

class TScanner {
public:
    TScanner(const char* Text, size_t Size) : FText(Text, Size) {}

    size_t Position() const { return FAt; }
    bool AtEnd() const { return FAt >= FText.size(); }
    std::string_view Text(size_t Begin, size_t End) const { return FText.substr(Begin, End - Begin); }

    // Moves to the next '<' (false when there is none); Blank tells
    // whether only white space was passed.
    bool NextMarkup(bool& Blank)
    {
        const size_t Lt = FText.find('<', FAt);
        Blank = true;
        const size_t Stop = Lt == std::string_view::npos ? FText.size() : Lt;
        for (size_t I = FAt; I < Stop && Blank; ++I)
            Blank = IsSpace(FText[I]);
        FAt = Stop;
        return Lt != std::string_view::npos;
    }

    // Reads the markup at the '<' here; false when it is not well formed.
    bool Read(TMarkup& M)
    {
        M = TMarkup{};
        M.Begin = FAt;
        const std::string_view Rest = FText.substr(FAt);
        if (Rest.starts_with("<!--"))
            return Skip("-->", M);
        if (Rest.starts_with("<![CDATA["))
            return Skip("]]>", M);
        if (Rest.starts_with("<?"))
            return Skip("?>", M);
        if (Rest.starts_with("<!DOCTYPE"))
            return SkipDoctype(M);
        if (Rest.starts_with("<!"))
            return false;
        const bool Closing = Rest.starts_with("</");
        size_t I = FAt + (Closing ? 2 : 1);
        const size_t NameBegin = I;
        while (I < FText.size() && !IsSpace(FText[I]) && FText[I] != '>' && FText[I] != '/')
            ++I;
        if (I == NameBegin)
            return false;
        M.Name = FText.substr(NameBegin, I - NameBegin);
        // To the '>' that ends the tag, past quoted attribute values.
        while (I < FText.size() && FText[I] != '>') {
            if (FText[I] == '"' || FText[I] == '\'') {
                const size_t Close = FText.find(FText[I], I + 1);
                if (Close == std::string_view::npos)
                    return false;
                I = Close;
            }
            ++I;
        }
        if (I >= FText.size())
            return false;
        M.Type = Closing ? TMarkup::Finish : TMarkup::Start;
        M.Empty = !Closing && FText[I - 1] == '/';
        M.End = FAt = I + 1;
        return true;
    }

private:
    bool Skip(std::string_view Until, TMarkup& M)
    {
        const size_t Found = FText.find(Until, FAt + 2);
        if (Found == std::string_view::npos)
            return false;
        M.End = FAt = Found + Until.size();
        return true;
    }

    // The document type, its internal subset in brackets included.
    bool SkipDoctype(TMarkup& M)
    {
        size_t I = FAt + 9;
        for (int Depth = 0; I < FText.size(); ++I) {
            const char C = FText[I];
            if (C == '"' || C == '\'') {
                const size_t Close = FText.find(C, I + 1);
                if (Close == std::string_view::npos)
                    return false;
                I = Close;
            } else if (C == '[') {
                ++Depth;
            } else if (C == ']') {
                --Depth;
            } else if (C == '>' && Depth <= 0) {
                M.End = FAt = I + 1;
                return true;
            }
        }
        return false;
    }

    std::string_view FText;
    size_t FAt = 0;
};

struct TOpenElement {
    std::string_view Name;
    size_t StartBegin = 0, StartEnd = 0;  // its start tag
    bool Group = false;                   // a group cut inside
    bool Region = false;                  // one clipped by a region
};

}  // namespace

bool SplitSvgDocument(const char* Svg, size_t Size, const std::atomic<bool>* Stop,
                      const std::function<bool(const std::string& Piece)>& Take, const std::string* RootTag,
                      int MostElements)
{
    if (Svg == nullptr || Size == 0)
        return false;
    TScanner S(Svg, Size);
    TMarkup M;
    bool Blank = true;
    // The prolog (declaration, document type, comments) and the root.
    for (;;) {
        if (Stopped(Stop) || !S.NextMarkup(Blank) || !S.Read(M))
            return false;
        if (M.Type == TMarkup::Finish)
            return false;
        if (M.Type == TMarkup::Start)
            break;
    }
    if (LocalName(M.Name) != "svg")
        return false;
    std::string Head(S.Text(0, M.Begin));
    if (RootTag != nullptr)
        Head += *RootTag;
    else
        Head += S.Text(M.Begin, M.End);
    if (M.Empty) {
        if (RootTag == nullptr)
            return Take(std::string(Svg, Size));
        return Take(Head + "</" + std::string(M.Name) + ">");
    }
    const std::string RootEnd = "</" + std::string(M.Name) + ">";

    std::string Shared;                // style sheets and fonts, in every later piece
    // Every element completed below the groups that holds a name, the
    // names it holds, and its text: a later piece naming one of them gets
    // a copy.
    struct TNamed {
        size_t Begin, End;
        bool Definition;
    };
    std::vector<TNamed> Named;
    std::unordered_map<std::string_view, size_t> NamedBy;
    std::vector<TOpenElement> Open;    // elements open below the root
    size_t Groups = 0;                 // the groups among them, outermost first
    size_t GroupStarts = 0;            // the text of their start tags
    std::string Prefix;                // the groups' start tags the piece being made starts with
    size_t BodyBegin = S.Position();   // where its own text starts
    int Elements = 0;                  // elements drawn in it

    auto PrefixNow = [&] {
        Prefix.clear();
        for (size_t I = 0; I < Groups; ++I)
            Prefix += S.Text(Open[I].StartBegin, Open[I].StartEnd);
    };
    // What the piece names of what came before it, and what those name in
    // turn, in the document's order; an element that is drawn where it
    // stands goes in as a definition only.
    std::vector<size_t> Wanted;
    std::vector<char> Seen;
    auto Definitions = [&](std::string_view Body) {
        Wanted.clear();
        Seen.assign(Named.size(), 0);
        auto Want = [&](std::string_view Name) {
            const auto Found = NamedBy.find(Name);
            if (Found != NamedBy.end() && Named[Found->second].End <= BodyBegin && !Seen[Found->second]) {
                Seen[Found->second] = 1;
                Wanted.push_back(Found->second);
            }
        };
        ForEachReference(Prefix, Want);
        ForEachReference(Body, Want);
        for (size_t I = 0; I < Wanted.size(); ++I)
            ForEachReference(S.Text(Named[Wanted[I]].Begin, Named[Wanted[I]].End), Want);
        std::sort(Wanted.begin(), Wanted.end());
        std::string Out;
        for (const size_t I : Wanted) {
            const std::string_view Text = S.Text(Named[I].Begin, Named[I].End);
            if (Named[I].Definition)
                Out += Text;
            else
                Out.append("<defs>").append(Text).append("</defs>");
        }
        return Out;
    };
    // The piece up to Cut, the groups open there closed. A piece of
    // definitions alone draws nothing and is passed by: what a later piece
    // names of it reaches that piece as a definition. The last piece is
    // handed over when no other was, so that a document that draws nothing
    // is still one piece.
    bool AnyTaken = false;
    auto Emit = [&](size_t Cut, bool Last = false) {
        if (Elements == 0 && !(Last && !AnyTaken)) {
            BodyBegin = Cut;
            PrefixNow();
            return true;
        }
        AnyTaken = true;
        const std::string_view Body = S.Text(BodyBegin, Cut);
        const std::string Named = Definitions(Body);
        // Made in one allocation: a piece may carry megabytes of what it
        // names.
        std::string Piece;
        Piece.reserve(Head.size() + Shared.size() + Named.size() + Prefix.size() + Body.size() + RootEnd.size() +
                      16 * Groups);
        Piece += Head;
        Piece += Shared;
        Piece += Named;
        Piece += Prefix;
        Piece += Body;
        for (size_t I = Groups; I-- > 0;)
            Piece.append("</").append(Open[I].Name).append(">");
        Piece += RootEnd;
        BodyBegin = Cut;
        Elements = 0;
        PrefixNow();
        return Take(Piece);
    };
    // An element just completed at the depth below the groups.
    auto Completed = [&](const TMarkup& Start, size_t End) {
        const std::string_view Text = S.Text(Start.Begin, End);
        if (IsGlobalDefinition(Start.Name)) {
            if (Shared.size() + Text.size() <= SharedBytes)
                Shared += Text;
            return;
        }
        bool Added = false;
        ForEachId(Text, [&](std::string_view Name) {
            if (!Added)
                Named.push_back({Start.Begin, End, IsDefinition(Start.Name)});
            Added = true;
            NamedBy.emplace(Name, Named.size() - 1);
        });
    };
    PrefixNow();
    TMarkup ItemStart;  // the start tag of the element below the groups
    bool AfterRop = false;  // that element is drawn by a raster operation
    bool RootEnded = false;
    size_t RootEndAt = 0;  // where the root's end tag starts
    while (S.NextMarkup(Blank) || !Blank) {
        if (Stopped(Stop))
            return false;
        // Text after the root, or none where there should be a tag.
        if (S.AtEnd() || (RootEnded && !Blank))
            return false;
        if (!S.Read(M))
            return false;
        if (M.Type == TMarkup::Other)
            continue;
        if (RootEnded)
            return false;
        const bool InGroups = Open.size() == Groups;
        if (M.Type == TMarkup::Start) {
            if (InGroups && IsGroup(M.Name, S.Text(M.Begin, M.End))) {
                // What a group clipped by a region holds is drawn alone and
                // laid inside the region: no piece holds it with anything
                // else.
                const bool Region = SetsProperty(S.Text(M.Begin, M.End), SvgClipRegionAttribute);
                if (Region && !M.Empty && Elements > 0 && Head.size() + GroupStarts <= OpenBytes && !Emit(M.Begin))
                    return false;
                if (!M.Empty) {
                    Open.push_back({M.Name, M.Begin, M.End, true, Region});
                    ++Groups;
                    GroupStarts += M.End - M.Begin;
                }
                continue;
            }
            if (InGroups) {
                ItemStart = M;
                // A piece ends before the element that would take it past
                // its measure, a definition too: a run of definitions is
                // no more held parsed at once than a run of shapes.
                // An element drawn by a raster operation (SvgRasterOperation)
                // or a flood fill (svg_flood.h) is a piece of its own: it
                // is drawn apart and combined with the pixels below it.
                const bool Rop = SetsProperty(S.Text(M.Begin, M.End), SvgRopAttribute) ||
                                 SetsProperty(S.Text(M.Begin, M.End), SvgFloodAttribute);
                const bool Full = Elements >= std::max(MostElements, 1) || M.Begin - BodyBegin >= SvgPieceBytes ||
                                  (Elements > 0 && (Rop || AfterRop));
                AfterRop = Rop;
                if (Full && Head.size() + GroupStarts <= OpenBytes && !Emit(M.Begin))
                    return false;
                if (!IsDefinition(M.Name))
                    ++Elements;
                if (M.Empty) {
                    Completed(M, M.End);
                    continue;
                }
            }
            if (!M.Empty)
                Open.push_back({M.Name, M.Begin, M.End, false});
            continue;
        }
        // An end tag: the root's, or the innermost open element's.
        if (Open.empty()) {
            if (M.Name != std::string_view(RootEnd).substr(2, RootEnd.size() - 3))
                return false;
            RootEnded = true;
            RootEndAt = M.Begin;
            continue;
        }
        if (M.Name != Open.back().Name)
            return false;
        const bool RegionEnds = Open.back().Region;
        if (Open.back().Group) {
            --Groups;
            GroupStarts -= Open.back().StartEnd - Open.back().StartBegin;
        }
        Open.pop_back();
        if (RegionEnds && Elements > 0 && Head.size() + GroupStarts <= OpenBytes && !Emit(M.End))
            return false;
        if (Open.size() == Groups && !InGroups)
            Completed(ItemStart, M.End);
    }
    if (!RootEnded)
        return false;
    return Emit(RootEndAt, true);
}

void SvgPieceContent(const std::string& Piece, size_t& CharacterBytes, size_t& DataBytes)
{
    const std::string_view Text(Piece);
    size_t Count = 0;
    DataBytes = 0;
    for (size_t At = 0; At < Text.size();) {
        if (Text[At] != '<') {
            Count += IsSpace(Text[At]) ? 0 : 1;
            ++At;
            continue;
        }
        const std::string_view Rest = Text.substr(At);
        std::string_view Until = ">";
        if (Rest.starts_with("<![CDATA[")) {
            const size_t End = Text.find("]]>", At + 9);
            const size_t Stop = End == std::string_view::npos ? Text.size() : End;
            for (size_t I = At + 9; I < Stop; ++I)
                Count += IsSpace(Text[I]) ? 0 : 1;
            At = End == std::string_view::npos ? Text.size() : End + 3;
            continue;
        }
        if (Rest.starts_with("<!--"))
            Until = "-->";
        else if (Rest.starts_with("<?"))
            Until = "?>";
        // To the end of the markup, past quoted attribute values.
        size_t I = At + 1;
        if (Until == ">") {
            while (I < Text.size() && Text[I] != '>') {
                if (Text[I] == '"' || Text[I] == '\'') {
                    const size_t Close = Text.find(Text[I], I + 1);
                    const size_t End = Close == std::string_view::npos ? Text.size() : Close;
                    if (Text.substr(I + 1, 5) == "data:")
                        DataBytes += End - I - 1;
                    I = End;
                }
                ++I;
            }
            At = I + 1;
        } else {
            const size_t End = Text.find(Until, I);
            At = End == std::string_view::npos ? Text.size() : End + Until.size();
        }
    }
    CharacterBytes = Count;
}

namespace {

// The bytes of the base64 text at the start of Text, at most Most of them
// decoded (a whole number of four-character groups).
std::vector<uint8_t> Base64Start(std::string_view Text, size_t Most)
{
    std::string Part(Text.substr(0, std::min(Text.size(), Most / 3 * 4)));
    Part.resize(Part.size() / 4 * 4);
    gsize Length = 0;
    guchar* Bytes = g_base64_decode(Part.c_str(), &Length);
    std::vector<uint8_t> Out;
    if (Bytes != nullptr)
        Out.assign(Bytes, Bytes + Length);
    g_free(Bytes);
    return Out;
}

uint32_t BigEndian(const std::vector<uint8_t>& B, size_t At, size_t Bytes)
{
    uint32_t V = 0;
    for (size_t I = 0; I < Bytes; ++I)
        V = V << 8 | B[At + I];
    return V;
}

// A PNG's or a JPEG's width times height, told by its header; 0 when it
// is neither or its header cannot be read. A JPEG's frame header is looked
// for in its first 64 kB.
int64_t PicturePixels(std::string_view Type, std::string_view Base64)
{
    // No picture is drawn wider or higher than this: a header claiming
    // more is counted as this (and never decoded).
    constexpr int64_t Side = int64_t(1) << 24;
    if (Type == "png") {
        const std::vector<uint8_t> B = Base64Start(Base64, 24);
        if (B.size() < 24 || BigEndian(B, 12, 4) != 0x49484452)  // IHDR
            return 0;
        return std::min<int64_t>(BigEndian(B, 16, 4), Side) * std::min<int64_t>(BigEndian(B, 20, 4), Side);
    }
    if (Type != "jpeg" && Type != "jpg")
        return 0;
    const std::vector<uint8_t> B = Base64Start(Base64, size_t(64) << 10);
    if (B.size() < 4 || B[0] != 0xFF || B[1] != 0xD8)
        return 0;
    for (size_t At = 2; At + 9 <= B.size() && B[At] == 0xFF;) {
        const uint8_t Marker = B[At + 1];
        if (Marker == 0xFF) {  // a fill byte
            ++At;
            continue;
        }
        if (Marker >= 0xC0 && Marker <= 0xCF && Marker != 0xC4 && Marker != 0xC8 && Marker != 0xCC)
            return int64_t(BigEndian(B, At + 5, 2)) * BigEndian(B, At + 7, 2);
        At += 2 + BigEndian(B, At + 2, 2);
    }
    return 0;
}

}  // namespace

int64_t SvgPiecePictureBytes(const std::string& Piece)
{
    constexpr std::string_view Head = "data:image/";
    int64_t Bytes = 0;
    for (size_t At = Piece.find(Head); At != std::string::npos; At = Piece.find(Head, At + Head.size())) {
        const size_t Type = At + Head.size(), Semicolon = Piece.find(';', Type);
        const size_t Comma = Piece.find(',', Type);
        if (Semicolon == std::string::npos || Comma == std::string::npos || Semicolon > Comma ||
            std::string_view(Piece).substr(Semicolon, Comma - Semicolon) != ";base64")
            continue;
        const size_t End = std::min(Piece.size(), Piece.find_first_of("\"'", Comma));
        // Summed without overflow: far past any room is past it.
        Bytes = std::min(Bytes + 4 * PicturePixels(std::string_view(Piece).substr(Type, Semicolon - Type),
                                                   std::string_view(Piece).substr(Comma + 1, End - Comma - 1)),
                         int64_t(1) << 52);
    }
    return Bytes;
}

bool SvgRootAlone(const char* Svg, size_t Size, std::string& Root)
{
    Root.clear();
    if (Svg == nullptr || Size == 0)
        return false;
    TScanner S(Svg, Size);
    TMarkup M;
    bool Blank = true;
    while (S.NextMarkup(Blank) && S.Read(M)) {
        if (M.Type == TMarkup::Finish)
            return false;
        if (M.Type != TMarkup::Start)
            continue;
        if (LocalName(M.Name) != "svg")
            return false;
        Root.assign(S.Text(0, M.End));
        if (!M.Empty)
            Root.append("</").append(M.Name).append(">");
        return true;
    }
    return false;
}

bool SvgRootTagReplacing(const char* Svg, size_t Size, const std::vector<std::string>& Dropped,
                         const std::string& Added, std::string& Tag)
{
    Tag.clear();
    std::string Root;
    if (!SvgRootAlone(Svg, Size, Root))
        return false;
    TScanner S(Root.data(), Root.size());
    TMarkup M;
    bool Blank = true;
    while (S.NextMarkup(Blank) && S.Read(M) && M.Type != TMarkup::Start) {
    }
    if (M.Type != TMarkup::Start)
        return false;
    const std::string_view Text = S.Text(M.Begin, M.End);
    size_t I = 1 + M.Name.size();
    Tag.assign("<").append(M.Name);
    for (;;) {
        while (I < Text.size() && IsSpace(Text[I]))
            ++I;
        if (I >= Text.size() || Text[I] == '>' || Text[I] == '/')
            break;
        const size_t NameBegin = I;
        while (I < Text.size() && Text[I] != '=' && !IsSpace(Text[I]) && Text[I] != '>' && Text[I] != '/')
            ++I;
        const std::string_view Name = Text.substr(NameBegin, I - NameBegin);
        while (I < Text.size() && IsSpace(Text[I]))
            ++I;
        if (I >= Text.size() || Text[I] != '=')
            return false;
        ++I;
        while (I < Text.size() && IsSpace(Text[I]))
            ++I;
        if (I >= Text.size() || (Text[I] != '"' && Text[I] != '\''))
            return false;
        const size_t Close = Text.find(Text[I], I + 1);
        if (Close == std::string_view::npos)
            return false;
        I = Close + 1;
        if (std::find(Dropped.begin(), Dropped.end(), Name) == Dropped.end())
            Tag.append(" ").append(Text.substr(NameBegin, I - NameBegin));
    }
    if (!Added.empty())
        Tag.append(" ").append(Added);
    Tag += ">";
    return true;
}
