#pragma once

// The kit's common unit: the frame vocabulary (styles, sides), colour shades
// on a 0..240 hue/saturation/luminance scale, the platform look (visual
// styles, colour scheme, display depth), font measures, small glyphs, the
// border-painting routines every framed control uses, and the frame
// controller (controls/rz_frame_controller.h) that restyles many controls at
// once.
//
// Border routines take a canvas and a bounding rectangle (right and bottom
// exclusive) and return the rectangle left inside what they painted. A
// routine with a Sides argument has a twin without it that uses all four.

#include <cstdint>
#include <memory>
#include <string>

#include "controls/common/rz_types.h"
#include "platform/graphics/colors.h"
#include "platform/graphics/geometry.h"

class TCanvas;
class TFont;
class TWinControl;

// ---- Colour shades (0..240 scale) -------------------------------------------

// Hue, saturation and luminance bytes of a colour (system colours resolved).
void ColorToHueSatLum(TColor Color, uint8_t& Hue, uint8_t& Sat, uint8_t& Lum);
uint8_t HueOfColor(TColor Color);
// An RGB colour; Lum may exceed 240 (channels are cut at 255).
TColor HueSatLumToColor(uint8_t Hue, uint8_t Sat, uint8_t Lum);

TColor ShadeDarker(TColor Color, uint8_t Amount);
TColor ShadeLighter(TColor Color, uint8_t Amount);
// Negative: darker by the magnitude, positive: lighter (amount taken as its
// low eight bits); 0 returns Color itself, a system colour staying one.
TColor ShadeColor(TColor Color, int32_t Adjustment);

// Weight is the share of Color1 out of 255.
TColor MixColors(TColor Color1, TColor Color2, uint8_t Weight);
// Hues closer than 20 and luminances closer than 60.
bool ColorsAlike(TColor Color1, TColor Color2);
// The colour a third of the hue circle away, fully saturated, at Lum.
TColor OppositeHueColor(TColor Color, uint8_t Lum);

// ---- Platform look ----------------------------------------------------------

// The kit's unit start-up: measures the display depth and reads the colour
// scheme once. The getters below run it on first use when nobody did.
void RzCommonStartup();

// A themed colour by kind 0..6 (edit border, explorer-bar colours, button
// text); clBtnFace while visual styles are off, white for an unknown kind.
TColor GetThemedKitColor(int32_t Kind);
// The colour scheme: 0 blue, 1 olive ("HOMESTEAD"), 2 silver ("METALLIC").
int32_t ReadXPColorScheme();
// The scheme of a stored scheme name (case-insensitive); anything else 0.
int32_t XPColorSchemeFromName(const std::string& ColorName);
// The gradient colour pair of a panel's colour style.
void GetXPFrameColors(TRzGradientColorStyle ColorStyle, TColor& StartColor, TColor& StopColor);
// More than 256 colours on the screen.
bool HasFullColorDisplay();
// Codes 0..6 name Windows 95, NT 4, 98, Me, 2000, XP and Server 2003; this
// program runs on none of them, so every code answers false.
bool IsWindowsRelease(int32_t Code);

// ---- Geometry and text helpers ----------------------------------------------

// The rectangle of that size centred in Rect (division toward zero).
TRect CenteredBox(const TRect& Rect, int32_t Width, int32_t Height);
int32_t CountCharOccurrences(char C, const std::string& S);
inline int32_t SmallerInt(int32_t A, int32_t B) { return A < B ? A : B; }
inline int32_t LargerInt(int32_t A, int32_t B) { return A > B ? A : B; }

// A copy of Font turned by Angle whole degrees counter-clockwise (escapement
// Angle x 10), weight 700 or 400 by the bold style, other styles kept.
std::unique_ptr<TFont> CreateAngledFont(const TFont& Font, int32_t Angle);
bool FontIsTrueType(const TFont& Font);
// Text height of the font plus 2.
int32_t FontLineHeight(const TFont& Font);
// Width of the 52 Latin letters divided by 52, rounded.
int32_t FontAverageCharWidth(const TFont& Font);

// ---- Glyphs -----------------------------------------------------------------

// The drop-down triangle of combo boxes; Style 1 is the XP look.
void PaintDropDownGlyph(TCanvas& Canvas, const TRect& Rect, int32_t Style, bool Down, bool Enabled);
// Direction 0 up, 1 down, 2 left, 3 right.
void PaintArrowGlyph(TCanvas& Canvas, const TRect& Rect, int32_t Style, int32_t Direction, bool Down,
                     bool Enabled);

// ---- Border painting --------------------------------------------------------

// One ring of one-pixel lines: ULColor on left and top, LRColor on right and
// bottom; clNone leaves those sides unpainted. The result shrinks by one on
// every side in Sides, painted or not.
TRect PaintSides(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, TSides Sides);
TRect PaintSides(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor);
// Count rings, each inside the previous one.
TRect PaintSideRings(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, int32_t Count,
                     TSides Sides);
TRect PaintSideRings(TCanvas& Canvas, const TRect& Bounds, TColor ULColor, TColor LRColor, int32_t Count);
// Two rings in the sunken (Lowered) or raised 3-D colours.
TRect PaintCtl3DEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered, TSides Sides);
TRect PaintCtl3DEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered);
// Two rings in the pressed (Lowered) or raised button colours.
TRect PaintButtonEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered, TSides Sides);
TRect PaintButtonEdge(TCanvas& Canvas, const TRect& Bounds, bool Lowered);
TRect PaintTintedButtonEdge(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, bool Lowered, TSides Sides);
TRect PaintTintedButtonEdge(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, bool Lowered);
// A frame of Style in system colours (fsNone paints nothing).
TRect PaintFrameStyle(TCanvas& Canvas, const TRect& Bounds, TFrameStyle Style, TSides Sides);
TRect PaintFrameStyle(TCanvas& Canvas, const TRect& Bounds, TFrameStyle Style);
// The same frame in shades of FaceColor.
TRect PaintTintedFrameStyle(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, TFrameStyle Style,
                            TSides Sides);
TRect PaintTintedFrameStyle(TCanvas& Canvas, const TRect& Bounds, TColor FaceColor, TFrameStyle Style);
TRect PaintBoxLines(TCanvas& Canvas, const TRect& Bounds, TColor LineColor);
// Every second pixel of the edges in black.
TRect PaintDottedFocus(TCanvas& Canvas, const TRect& Bounds);
// A one-pixel frame whose corners are cut (a pixel set diagonally inside).
TRect PaintRoundedFlatSides(TCanvas& Canvas, const TRect& Bounds, TColor Color, TSides Sides);
TRect PaintRoundedFlatSides(TCanvas& Canvas, const TRect& Bounds, TColor Color);

// Width of one frame of the given style (BevelWidth for the bevel styles):
// how far the routines above move the rectangle in on each painted side.
int32_t FrameWidthOfStyle(TFrameStyleEx Style, int32_t BevelWidth);
// Bounds moved in by N on each side in Sides.
TRect ShrinkSides(const TRect& Bounds, int32_t N, TSides Sides);

// The frame of labels, panels and progress bars: outer frame, a band of
// BorderWidth rings in BorderColor, inner frame, all on BorderSides.
TRect PaintBorderPair(TCanvas& Canvas, const TRect& Bounds, TFrameStyleEx BorderOuter, TFrameStyleEx BorderInner,
                      int32_t BorderWidth, TSides BorderSides, int32_t BevelWidth, TColor BorderColor,
                      TColor BorderHighlight, TColor BorderShadow, TColor FlatColor, int32_t FlatColorAdjustment,
                      TColor Color, TColor ParentColor, bool Transparent, bool CutCorners);

// A two-pixel gradient ring (the buttons' hot frame); only on a full-colour
// display.
void PaintGradientRing(TCanvas& Canvas, const TRect& Bounds, TGradientDirection Direction, TColor StartColor,
                       TColor StopColor);

// The frame of an edit control whose area is (0, 0, Width, Height).
void PaintControlFrame(TCanvas& Canvas, int32_t Width, int32_t Height, TFrameStyle FrameStyle, TColor Color,
                       TColor FrameColor, TSides FrameSides, bool KeepBackground);

// Asks Control to repaint Rect (of its own area, frame included), unless it
// has nothing visible to repaint.
void InvalidateNonClientFrame(TWinControl* Control, const TRect& Rect);
// Invalidates every child of Container whose published "Transparent"
// property (TPersistent::GetPublishedOrdinal) is 1.
void InvalidateTransparentChildren(TWinControl* Container);

#include "controls/common/rz_frame_controller.h"
