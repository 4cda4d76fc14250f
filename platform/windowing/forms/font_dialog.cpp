#include "platform/windowing/forms/font_dialog.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>

#include <algorithm>
#include <cmath>

#include "platform/windowing/qt_bridge.h"

namespace {

TFontDialogSeam Seam;

// Our fonts are measured in pixels at 96 dots per inch; the chooser lists
// point sizes, as users know them.
constexpr double PointsPerPixel = 72.0 / 96.0;

double PointsOf(const QFont& F)
{
    return F.pointSizeF() > 0 ? F.pointSizeF() : QFontInfo(F).pointSizeF();
}

// The height to store for the chosen font. The chooser offers whole point
// sizes, so a size the user left alone comes back rounded; the font then
// keeps its exact height instead of drifting by a pixel on every accept.
int32_t HeightOf(const QFont& Picked, const QFont& Initial, int32_t OldHeight)
{
    if (Picked.pixelSize() > 0)
        return -Picked.pixelSize();
    const double Points = PointsOf(Picked);
    if (std::lround(Points) == std::lround(PointsOf(Initial)))
        return OldHeight;
    // A negative height is the character height, the form the chooser's
    // size stands for.
    return -std::max<int32_t>(1, static_cast<int32_t>(std::lround(Points / PointsPerPixel)));
}

}  // namespace

bool ExecuteFontDialog(TFont& Font)
{
    if (Seam)
        return Seam(Font);
    if (!QCoreApplication::instance())
        return false;
    QFont Initial = ToQFont(Font);
    Initial.setPointSizeF(std::max(1, Initial.pixelSize()) * PointsPerPixel);
    bool Accepted = false;
    // Qt's own dialog, not the desktop's, so that it behaves the same
    // under every session.
    const QFont Picked = QFontDialog::getFont(&Accepted, Initial, QApplication::activeWindow(), QString(),
                                              QFontDialog::DontUseNativeDialog);
    if (!Accepted)
        return false;
    TFontStyles Style;
    if (Picked.bold())
        Style.Include(fsBold);
    if (Picked.italic())
        Style.Include(fsItalic);
    if (Picked.underline())
        Style.Include(fsUnderline);
    if (Picked.strikeOut())
        Style.Include(fsStrikeOut);
    Font.SetName(Picked.family().toStdString());
    Font.SetHeight(HeightOf(Picked, Initial, Font.Height()));
    Font.SetStyle(Style);
    return true;
}

void SetFontDialogSeam(TFontDialogSeam NewSeam)
{
    Seam = std::move(NewSeam);
}
