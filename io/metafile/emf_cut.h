#pragma once

// Long figures cut into parts that the renderer draws quickly, each few
// edges: it cannot be stopped inside one shape, and every edge of a shape
// costs it some microseconds in every band it draws, so that a data
// logger's line of hundreds of thousands of points, drawn whole, would
// keep a stop waiting for seconds. The parts together cover what the whole
// covers.

#include <cstddef>
#include <vector>

#include "io/metafile/emf_geometry.h"

// The edges of a part, about: a curve counts its control polygon's three.
constexpr size_t EmfPartEdges = 1000;

// The edges of Path, a curve counting three.
size_t EmfPathEdges(const TEmfPath& Path);

// A stroke's figures cut into open runs of at most Most segments. Each run
// starts with the segment the one before it ended with, so that the join
// between them is drawn and an end of a run (flat, or round where the
// joins are round) lies within its neighbour; a closed figure becomes an
// open one that goes round once more to its first segment, for the join
// at its start.
std::vector<TEmfPath> EmfStrokeRuns(const TEmfPath& Path, size_t Most);

// A fill's figures (curves cut into lines) cut into bands of rows across
// the picture (of columns, when it is wider than tall), each holding
// about Most edges, the bands meeting on the edges of Grid's pixels: the
// renderer, drawing without antialiasing, fills a pixel where its centre
// lies within, so that each pixel is drawn by one band alone, without a
// seam and never twice. Each band's figures keep the winding of every
// point within it, so that either fill rule fills them as it fills the
// whole.
std::vector<TEmfPath> EmfFillBands(const TEmfPath& Path, size_t Most, const TEmfGrid& Grid);
