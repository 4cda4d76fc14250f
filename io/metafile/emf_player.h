#pragma once

// An EMF's records played as the platform (GDI) plays them, written as SVG
// in the reference device's pixels, the bounds' corner at 0: the device
// context's state kept record by record (world transform, map mode,
// window and viewport, the clip region and its paths, SaveDC and
// RestoreDC, pens, brushes, fonts, colours and modes), what each drawing
// record draws written under the clip in force.

#include <cstddef>
#include <cstdint>
#include <string>

// False when Data holds no EMF header, or the SVG would pass Room bytes.
bool EmfPlayToSvg(const uint8_t* Data, size_t Size, size_t Room, std::string& Svg);
