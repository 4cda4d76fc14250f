#pragma once

// A large SVG document cut into small documents that, drawn one after
// another on the same surface, draw what the whole draws: the renderer has
// no way to stop in the middle of a document, so a metafile of a million
// records is parsed and drawn a piece at a time, with a stop looked at in
// between.
//
// Each piece repeats the root's start tag and those of the groups still
// open where it begins, and closes them at its end. Only the children of
// groups (g, a, nested svg) are cut between, and not those of a group
// whose opacity, mask, filter or raster operation applies to its drawing
// as a whole; anything else (a text, a switch, defs) stays whole in one
// piece. Whatever a piece
// names (url(#id), href="#id": clip paths, patterns, gradients, an element
// a use draws again) that came before it is repeated at its start, as a
// definition, with what that names in turn, however far back and however
// large; style sheets and fonts, which apply unnamed, while they are few.
// An element marked with a raster operation (svg_rop.h) or a flood fill
// (svg_flood.h) is a piece of its own, for the renderer combines it with
// the pixels below it alone; so is what a group clipped by a region
// (svg_region.h) holds, pieces of it never holding what lies outside.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Pieces hold at most this many elements drawn, or about this many bytes
// of text, definitions included, whichever comes first (one element larger
// stays whole). A piece of definitions alone, which draws nothing, is not
// handed over: what a later piece names of it is repeated there.
constexpr int SvgPieceElements = 64;
constexpr size_t SvgPieceBytes = size_t(64) << 10;

// Cuts the Size bytes of SVG at Svg into pieces, each a whole UTF-8
// document, handed to Take in drawing order; with RootTag, each piece has
// that start tag for the root's own (SvgRootTagReplacing). Pieces hold at
// most MostElements elements drawn (a piece too slow to draw is cut again
// with fewer). False when the text is no well-formed XML with an svg root,
// once Stop (when given) is set, or when Take returns false.
bool SplitSvgDocument(const char* Svg, size_t Size, const std::atomic<bool>* Stop,
                      const std::function<bool(const std::string& Piece)>& Take,
                      const std::string* RootTag = nullptr, int MostElements = SvgPieceElements);

// What the piece is made of besides markup: CharacterBytes of character
// data (text and CDATA sections, white space left out), which a renderer
// lays out as glyphs, and DataBytes of attribute values that are data
// addresses (data:...), pictures held in the text.
void SvgPieceContent(const std::string& Piece, size_t& CharacterBytes, size_t& DataBytes);

// The bytes the pictures held in the piece's data addresses take once
// decoded, four a pixel: a PNG's or a JPEG's size told by its header (a
// picture of a million pixels may be written in a few kilobytes).
int64_t SvgPiecePictureBytes(const std::string& Piece);

// The document's root alone: its start tag, closed at once. False when the
// text has no svg root element.
bool SvgRootAlone(const char* Svg, size_t Size, std::string& Root);

// The root's start tag without the attributes named in Dropped, with the
// text Added (attributes) at its end, never closed at once. False when the
// text has no svg root element or its start tag is not well formed.
bool SvgRootTagReplacing(const char* Svg, size_t Size, const std::vector<std::string>& Dropped,
                         const std::string& Added, std::string& Tag);
