#pragma once

#include <QImage>

// Qt answers an image it could not allocate with a null QImage and a warning
// only; anything drawn through one fails later and far away (a painter that
// is not active, a scan line that is nullptr). Memory that ran out is the
// program's own failure, so it is raised as std::bad_alloc where the image
// is made.

// `made` is an image Qt was asked to make with pixels: a size that is not
// empty, or a conversion, copy or scaling of an image that is not null. A
// null one means its memory could not be had, and std::bad_alloc is thrown.
QImage Allocated(QImage made);
