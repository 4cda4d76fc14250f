#pragma once

// White space, and one attribute's value read out of an SVG start tag as the players write
// it, without parsing the document: what the raster side needs of a piece
// (its marks, its region, its path) before the renderer sees it.

#include <cstddef>
#include <string_view>

// Whether C is the white space that parts a tag's attributes, or the
// numbers of path data.
inline bool SvgSpace(char C)
{
    return C == ' ' || C == '\t' || C == '\n' || C == '\r';
}

// The value of the attribute Name in the start tag Tag, quoted either way;
// empty, and Found (when given) false, when it has none.
inline std::string_view SvgTagAttribute(std::string_view Tag, std::string_view Name, bool* Found = nullptr)
{
    if (Found != nullptr)
        *Found = false;
    for (size_t At = Tag.find(Name); At != std::string_view::npos; At = Tag.find(Name, At + 1)) {
        if (At == 0 || !SvgSpace(Tag[At - 1]))
            continue;
        size_t I = At + Name.size();
        while (I < Tag.size() && SvgSpace(Tag[I]))
            ++I;
        if (I >= Tag.size() || Tag[I] != '=')
            continue;
        ++I;
        while (I < Tag.size() && SvgSpace(Tag[I]))
            ++I;
        if (I >= Tag.size() || (Tag[I] != '"' && Tag[I] != '\''))
            continue;
        const size_t End = Tag.find(Tag[I], I + 1);
        if (End == std::string_view::npos)
            return {};
        if (Found != nullptr)
            *Found = true;
        return Tag.substr(I + 1, End - I - 1);
    }
    return {};
}
