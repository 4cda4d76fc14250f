// The vector-object view gallery: a picture with one object of every kind
// drawn over it (a line with arrow heads, a translucent shadowed box, an
// ellipse, an arc, a highlighter, a text, a text along a curve, a memo, a
// graduated ruler and a dimension line, an angle, a closed polyline, a
// picture, a labelled line), two of them selected with their grips,
// grabbed to a PNG file.
//
//     vector_gallery OUTPUT.png

#include <cmath>
#include <cstdio>
#include <string>

#include "core/bitmap/iebitmap.h"
#include "imaging/startup/library_startup.h"
#include "platform/graphics/logfont.h"
#include "platform/windowing/forms/forms.h"
#include "platform/windowing/forms/window_grab.h"
#include "platform/windowing/loop/application.h"
#include "platform/windowing/loop/application_instance.h"
#include "views/vector/ievect.h"

namespace {

// The divisors keep each channel inside a byte for the 700 by 500 picture main asks for: at the
// last row Y / 8 is 62, so 235 falls to 173; at the last column X / 12 is 58, so 228 falls to 170;
// (X + Y) / 40 reaches 29, so 210 rises to 239. A much larger picture would make the casts wrap.
void PaintBackdrop(TIEBitmap& B, int32_t W, int32_t H)
{
    B.Allocate(W, H, ie24RGB);
    for (int32_t Y = 0; Y < H; ++Y)
        for (int32_t X = 0; X < W; ++X)
            *B.PixelRGBPtr(X, Y) = TRGB{uint8_t(235 - Y / 8), uint8_t(228 - X / 12), uint8_t(210 + (X + Y) / 40)};
}

// A negative lfHeight asks for a character height in pixels; a positive one would mean the whole
// cell with its internal leading.
LOGFONTA Font(int32_t Height, bool Bold = false)
{
    LOGFONTA F;
    F.lfHeight = -Height;
    F.lfWeight = Bold ? FW_BOLD : FW_NORMAL;
    // The size argument cuts the name to the array and keeps the closing zero.
    std::snprintf(F.lfFaceName, sizeof F.lfFaceName, "Liberation Sans");
    return F;
}

// Gives an object the settings the gallery's kinds share, and main then changes what its kind
// needs before adding it. The brush starts clear, so an object stays unfilled unless main sets
// bsSolid or a hatch.
TVectObject Obj(uint8_t Kind, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, TColor Pen, int32_t Width = 2)
{
    TVectObject O;
    O.Kind = Kind;
    O.X1 = X1;
    O.Y1 = Y1;
    O.X2 = X2;
    O.Y2 = Y2;
    O.PenColor = Pen;
    O.PenWidth = Width;
    O.BrushStyle = bsClear;
    O.Font = Font(14);
    return O;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: vector_gallery OUTPUT.png\n");
        return 2;
    }
    // The application must exist before any form is made, and the library start-up is paired with
    // ReleaseStaticInit at the end.
    CreateApplicationInstance(argc, argv);
    EnsureStaticInit();
    int Result = 0;
    {
        // The form lives in a block of its own, so it and its view are destroyed before
        // ReleaseStaticInit runs.
        TForm Form(nullptr);
        Form.SetCaption("Quirebind vector objects");
        Form.SetBounds(0, 0, 720, 520);
        // The form is passed as owner and frees the view, so nothing here deletes it.
        auto* View = new TVevuzIzVect(&Form);
        View->SetParent(&Form);
        View->SetBorderStyle(bsNone);
        View->SetBounds(0, 0, 720, 520);
        // Redrawing is held back until UnlockUpdate, after the last object is added and selected.
        View->LockUpdate();
        View->SetBackground(RGB(236, 236, 240));
        // The picture is 20 pixels smaller each way than the view, which leaves a strip where the
        // background colour can show.
        PaintBackdrop(*View->GetIEBitmap(), 700, 500);

        TVectObject Line = Obj(vokLine, 30, 40, 220, 110, RGB(200, 30, 30), 3);
        Line.StartShape = 1;
        Line.EndShape = 2;
        Line.BrushStyle = bsSolid;
        Line.BrushColor = RGB(200, 30, 30);
        View->AddObjectFrom(Line);

        TVectObject Box = Obj(vokBox, 250, 30, 400, 120, RGB(20, 60, 160));
        Box.BrushStyle = bsSolid;
        Box.BrushColor = RGB(120, 170, 250);
        Box.Transparency = 190;
        Box.SoftShadow.Enabled = true;
        Box.SoftShadow.OffsetX = 6;
        Box.SoftShadow.OffsetY = 6;
        View->AddObjectFrom(Box);

        TVectObject Ellipse = Obj(vokEllipse, 430, 30, 560, 120, RGB(0, 120, 60), 3);
        Ellipse.BrushStyle = bsDiagCross;
        Ellipse.BrushColor = RGB(0, 160, 80);
        View->AddObjectFrom(Ellipse);

        TVectObject Arc = Obj(vokArc, 580, 30, 680, 120, RGB(140, 0, 140), 3);
        Arc.ArcStart = 0;
        Arc.ArcEnd = 4.2;
        View->AddObjectFrom(Arc);

        // The highlighter is an ordinary box with Highlight set, not a kind of its own.
        TVectObject Mark = Obj(vokBox, 30, 140, 200, 170, clBlack);
        Mark.Highlight = 1;
        Mark.BrushStyle = bsSolid;
        Mark.BrushColor = RGB(255, 255, 80);
        View->AddObjectFrom(Mark);

        TVectObject Text = Obj(vokText, 30, 190, 240, 230, RGB(30, 30, 30), 1);
        // The degree sign and the superscript two take the text beyond ASCII; as escapes they
        // don't depend on the encoding of this source.
        Text.Text = U"Text 25 \u00B0C \u00B2";
        Text.Font = Font(20, true);
        Text.BrushStyle = bsSolid;
        Text.BrushColor = RGB(255, 250, 230);
        View->AddObjectFrom(Text);

        TVectObject Curve = Obj(vokText, 260, 150, 460, 250, RGB(160, 60, 0), 1);
        Curve.Text = U"text along a curve";
        Curve.Font = Font(16);
        // Seventeen points form one arch, given as fractions from 0 to 1 and not as pixels: K = 0
        // gives {0, 0.75}, K = 8 gives {0.5, 0.20} and K = 16 comes back to about {1, 0.75}. Y
        // grows downwards, so the middle is the highest point.
        for (int32_t K = 0; K <= 16; ++K)
            Curve.CurvePoints.push_back({K / 16.0, 0.75 - 0.55 * std::sin(K / 16.0 * 3.14159)});
        View->AddObjectFrom(Curve);

        TVectObject Memo = Obj(vokMemo, 480, 150, 680, 260, RGB(20, 20, 90), 1);
        Memo.Text = U"A memo: formatted text\nover several lines, wrapped in its box.";
        Memo.BrushStyle = bsSolid;
        Memo.BrushColor = RGB(255, 255, 255);
        Memo.MemoBorderColor = RGB(20, 20, 90);
        View->AddObjectFrom(Memo);

        TVectObject Ruler = Obj(vokRuler, 40, 300, 330, 300, clBlack, 1);
        Ruler.RulerType = 0;
        Ruler.RulerUnit = ieuCENTIMETERS;
        View->AddObjectFrom(Ruler);
        TVectObject Measure = Obj(vokRuler, 40, 380, 300, 330, RGB(0, 0, 160), 1);
        Measure.RulerType = 2;
        View->AddObjectFrom(Measure);

        TVectObject Angle = Obj(vokAngle, 360, 290, 520, 420, RGB(160, 0, 0), 2);
        // These points use the same coordinates as the object's corners and lie within its box,
        // unlike the polyline's points below.
        Angle.AnglePoints[0] = {510, 420};
        Angle.AnglePoints[1] = {380, 400};
        Angle.AnglePoints[2] = {520, 300};
        View->AddObjectFrom(Angle);

        TVectObject Poly = Obj(vokPolyline, 550, 290, 690, 420, RGB(0, 90, 90), 2);
        // The points count from the corner of PolyBase, not of the picture. PolyBase is as large
        // as the object's box (690 - 550 = 140, 420 - 290 = 130), so change the two together to
        // keep the shape's proportions. The first point is not repeated at the end, as PolyClosed
        // joins the last to it.
        Poly.PolyPoints = {{0, 40}, {50, 0}, {100, 30}, {140, 0}, {120, 130}, {30, 100}};
        Poly.PolyBase = TRect{0, 0, 140, 130};
        Poly.PolyClosed = 1;
        Poly.BrushStyle = bsSolid;
        Poly.BrushColor = RGB(150, 220, 210);
        View->AddObjectFrom(Poly);

        TVectObject Picture = Obj(vokBitmap, 40, 410, 140, 490, clBlack, 2);
        Picture.BitmapBorder = 1;
        // The returned number is kept because the pixels are handed over separately, once the
        // object is in the view.
        const int32_t P = View->AddObjectFrom(Picture);
        TIEBitmap Tile(40, 30, ie24RGB);
        // Squares of 5 pixels, 8 across and 6 down: at (0, 0) the sum is 0 and picks the second
        // colour, at (5, 0) it is 1 and picks the first.
        for (int32_t Y = 0; Y < 30; ++Y)
            for (int32_t X = 0; X < 40; ++X)
                *Tile.PixelRGBPtr(X, Y) = (X / 5 + Y / 5) % 2 ? TRGB{40, 90, 220} : TRGB{250, 230, 120};
        View->SetObjBitmap(P, &Tile);

        TVectObject Label = Obj(vokLabelLine, 170, 480, 300, 430, RGB(90, 40, 0), 2);
        Label.Text = U"label";
        Label.EndShape = 2;
        Label.BrushStyle = bsSolid;
        Label.BrushColor = RGB(90, 40, 0);
        Label.LabelBrushColor = RGB(255, 240, 200);
        View->AddObjectFrom(Label);

        // Both numbers depend on the order of the AddObjectFrom calls: counted from zero, 1 is the
        // box and 10 the angle. An object inserted earlier would move the selection to others.
        View->SelectObj(1);
        View->AddToSelection(10);
        View->UnlockUpdate();

        Form.Show();
        // Lets the pending layout and paint work run, so that the grab finds the form drawn.
        Application->ProcessMessages();
        if (!GrabControlToPng(Form, argv[1])) {
            std::fprintf(stderr, "vector_gallery: cannot write %s\n", argv[1]);
            // The failure is kept in Result instead of returning here, so the form and the library
            // are still taken down in order.
            Result = 1;
        }
    }
    ReleaseStaticInit();
    return Result;
}
