#pragma once

// A large SVG document cut into small documents that, drawn one after
// another on the same surface, draw what the whole draws: the renderer has
// no way to stop in the middle of a document, so a metafile of a million
// records is parsed and drawn a piece at a time, with a stop looked at in
// between.
//
// Each piece repeats the root's start tag and those of the groups still
// open where it begins, and closes them at its end. Only the children of
// groups (g, a, nested svg) are cut between; anything else (a text, a
// switch, defs) stays whole in one piece. Definitions (defs, gradients,
// patterns, clip paths, styles...) met before a piece are repeated at its
// start while they are few, so that a later piece still finds them.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

// Pieces hold at most this many elements drawn, or about this many bytes
// of text, whichever comes first (one element larger stays whole).
constexpr int SvgPieceElements = 64;
constexpr size_t SvgPieceBytes = size_t(64) << 10;

// Cuts the Size bytes of SVG at Svg into pieces, each a whole UTF-8
// document, handed to Take in drawing order. False when the text is no
// well-formed XML with an svg root, once Stop (when given) is set, or when
// Take returns false.
bool SplitSvgDocument(const char* Svg, size_t Size, const std::atomic<bool>* Stop,
                      const std::function<bool(const std::string& Piece)>& Take);

// The document's root alone: its start tag, closed at once. False when the
// text has no svg root element.
bool SvgRootAlone(const char* Svg, size_t Size, std::string& Root);
