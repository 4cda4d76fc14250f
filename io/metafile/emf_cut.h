#pragma once

// Long figures cut into parts that the renderer draws quickly, each few
// edges: it cannot be stopped inside one shape, and every edge of a shape
// costs it some microseconds in every band it draws, so that a data
// logger's line of hundreds of thousands of points, drawn whole, would
// keep a stop waiting for seconds. The parts together cover what the whole
// covers.

#include <cmath>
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

// A band across the picture a figure is cut into: the parts of the figure
// it draws, and the box it stands for, from (Left, Top) up to (Right,
// Bottom): its rows (or columns) and, where a band is cut again, columns
// (or rows), the outer bands' boxes open beyond the figure (infinite), so
// that the boxes together hold every point of the plane once. A mix is
// applied to the pixels whose middles lie in a band's box by that band
// alone: once each, as for the whole.
struct TEmfBand {
    // The fill's figures (curves cut into lines) clipped to the band's
    // rows and a pixel into its neighbours', so that no seam shows where
    // bands meet; each keeps the winding of every point within it, so
    // that either fill rule fills it as it fills the whole.
    TEmfPath Fill;
    // Every segment of the stroke that may reach the band's rows (its pen
    // reaching Reach from the line every way, joins and ends included)
    // and, at each end of a run of them, the segment beyond, so that the
    // join there is drawn as the whole draws it and the run's own end
    // lies outside the band: within its rows it strokes what the whole
    // strokes. A figure all of whose segments reach the band is in it
    // whole.
    TEmfPath Stroke;
    double Left = -INFINITY, Top = -INFINITY, Right = INFINITY, Bottom = INFINITY;
};

// The figures cut into bands of rows across the picture (of columns, when
// it is wider than tall), each holding about Most points, with the fill's
// parts, the stroke's or both; bands that draw nothing are left out. A
// stroke's band that holds many times Most segments is cut again across
// the other side.
std::vector<TEmfBand> EmfBands(const TEmfPath& Path, size_t Most, bool Fill, bool Stroke, double Reach = 0);

// A fill's figures (curves cut into lines) cut into bands of rows across
// the picture (of columns, when it is wider than tall), each holding
// about Most edges, the bands meeting on the edges of Grid's pixels (a
// fill mixed alone, or not mixed): the
// renderer, drawing without antialiasing, fills a pixel where its centre
// lies within, so that each pixel is drawn by one band alone, without a
// seam and never twice. Each band's figures keep the winding of every
// point within it, so that either fill rule fills them as it fills the
// whole.
std::vector<TEmfPath> EmfFillBands(const TEmfPath& Path, size_t Most, const TEmfGrid& Grid);
