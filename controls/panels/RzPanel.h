#pragma once

// The panel: a container with a two-level frame (outer and inner styles on
// chosen sides, a band of BorderWidth between), a face in a plain colour or
// a gradient, an optional grid, a caption placed horizontally and
// vertically with word wrap, and a transparent mode. Children are aligned
// inside the frames. The panel takes frame settings from a frame
// controller by reading them itself (IFrameSettingsSink).
//
// Every setter stores a changed value and repaints (or realigns); an
// unchanged value does nothing.
//
// A panel made a dock site (DockSite; UseDockManager is on) lays out the
// controls docked into it with a TRzPanelDockManager, which gives each a
// grabber: a caption bar with a close mark while ShowDockClientCaptions,
// the platform's dock frame otherwise.

#include <map>
#include <string>

#include "controls/common/RzCommon.h"
#include "controls/common/rz_published.h"
#include "platform/windowing/controls/docking.h"
#include "platform/windowing/controls/panel.h"

enum TRzGridStyle : uint8_t { gsDots, gsDottedLines, gsSolidLines };

class TRzCustomPanel : public TCustomPanel, public TRzFrameControllerClient {
public:
    explicit TRzCustomPanel(TComponent* AOwner);
    ~TRzCustomPanel() override;

    // Alignment, BevelWidth, BorderWidth, FullRepaint and Locked are the
    // platform panel's; its bevels are switched off (the panel draws its own
    // frames), and its BorderWidth band lies between the two frames.

    TAlignmentVertical AlignmentVertical() const { return FAlignmentVertical; }
    virtual void SetAlignmentVertical(TAlignmentVertical Value);
    TColor BorderColor() const { return FBorderColor; }
    virtual void SetBorderColor(TColor Value);
    TFrameStyleEx BorderInner() const { return FBorderInner; }
    virtual void SetBorderInner(TFrameStyleEx Value);
    TFrameStyleEx BorderOuter() const { return FBorderOuter; }
    virtual void SetBorderOuter(TFrameStyleEx Value);
    TSides BorderSides() const { return FBorderSides; }
    virtual void SetBorderSides(TSides Value);
    TColor BorderHighlight() const { return FBorderHighlight; }
    virtual void SetBorderHighlight(TColor Value);
    TColor BorderShadow() const { return FBorderShadow; }
    virtual void SetBorderShadow(TColor Value);
    TColor FlatColor() const { return FFlatColor; }
    virtual void SetFlatColor(TColor Value);
    int32_t FlatColorAdjustment() const { return FFlatColorAdjustment; }
    virtual void SetFlatColorAdjustment(int32_t Value);
    TRzGradientColorStyle GradientColorStyle() const { return FGradientColorStyle; }
    virtual void SetGradientColorStyle(TRzGradientColorStyle Value);
    TColor GradientColorStart() const { return FGradientColorStart; }
    virtual void SetGradientColorStart(TColor Value);
    TColor GradientColorStop() const { return FGradientColorStop; }
    virtual void SetGradientColorStop(TColor Value);
    TGradientDirection GradientDirection() const { return FGradientDirection; }
    virtual void SetGradientDirection(TGradientDirection Value);
    TColor GridColor() const { return FGridColor; }
    virtual void SetGridColor(TColor Value);
    TRzGridStyle GridStyle() const { return FGridStyle; }
    virtual void SetGridStyle(TRzGridStyle Value);
    uint16_t GridXSize() const { return FGridXSize; }
    virtual void SetGridXSize(uint16_t Value);
    uint16_t GridYSize() const { return FGridYSize; }
    virtual void SetGridYSize(uint16_t Value);
    bool ShowGrid() const { return FShowGrid; }
    virtual void SetShowGrid(bool Value);
    bool Transparent() const { return FTransparent; }
    virtual void SetTransparent(bool Value);
    int32_t TextMargin() const { return FTextMargin; }
    virtual void SetTextMargin(int32_t Value);
    bool WordWrap() const { return FWordWrap; }
    virtual void SetWordWrap(bool Value);
    TRzVisualStyle VisualStyle() const { return FVisualStyle; }
    virtual void SetVisualStyle(TRzVisualStyle Value);
    bool ShowDockClientCaptions() const { return FShowDockClientCaptions; }
    void SetShowDockClientCaptions(bool Value);

    // The pointer position in client coordinates.
    virtual TPoint GetCursorPosition() const;
    // Rect shrunk by BorderWidth (when asked) and by the outer and inner
    // frame widths on the sides in BorderSides.
    virtual void FixClientRect(TRect& Rect, bool ShrinkByBorder) const;
    // (0, 0, Width, Height).
    virtual TRect GetControlRect() const;
    // The gradient pair of the face.
    virtual void GetGradientColors(TColor& StartColor, TColor& StopColor) const;
    virtual void DrawCaption(TCanvas& Canvas, TRect Rect);
    virtual void DrawGrid(TCanvas& Canvas, const TRect& Rect);

    void FrameSettingsChanged() override;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

    // Called after painting (the panel is the sender).
    TNotifyEvent OnPaint;

protected:
    void Paint() override;
    void AlignControls(TControl* AControl, TRect& Rect) override;
    // On a dock site the docked clients' area lies inside the frames too.
    void AdjustClientRect(TRect& Rect) override;
    // A TRzPanelDockManager; the panel is double-buffered from then on.
    std::unique_ptr<TDockTree> CreateDockManager() override;
    bool WMEraseBkgnd(TCanvas& Canvas) override;
    void WMWindowPosChanged(const TRect& OldBounds) override;
    void CMEnabledChanged() override;

    // Stores a changed value and repaints.
    template <typename T>
    void Change(T& Field, const T& Value)
    {
        if (StoreChanged(Field, Value))
            Invalidate();
    }
    // Stores a changed frame setting, realigns the children and repaints.
    template <typename T>
    void ChangeFrame(T& Field, const T& Value)
    {
        if (!StoreChanged(Field, Value))
            return;
        Realign();
        Invalidate();
    }
    // Stores a changed gradient setting and repaints, transparent children
    // too (the gradient shows through them).
    template <typename T>
    void ChangeGradient(T& Field, const T& Value)
    {
        if (!StoreChanged(Field, Value))
            return;
        Invalidate();
        InvalidateTransparentChildren(this);
    }

private:
    TAlignmentVertical FAlignmentVertical = avCenter;
    TFrameStyleEx FBorderInner = fsNone;
    TFrameStyleEx FBorderOuter = fsRaised;
    TSides FBorderSides = sdAllSides;
    TColor FBorderColor = clBtnFace;
    TColor FBorderHighlight = clBtnHighlight;
    TColor FBorderShadow = clBtnShadow;
    TColor FFlatColor = clBtnShadow;
    int32_t FFlatColorAdjustment = 30;
    TRzVisualStyle FVisualStyle = vsWinXP;
    TRzGradientColorStyle FGradientColorStyle = gcsSystem;
    TColor FGradientColorStart = clWhite;
    TColor FGradientColorStop = clBtnFace;
    TGradientDirection FGradientDirection = gdHorizontalEnd;
    bool FShowGrid = false;
    TColor FGridColor = clBtnShadow;
    TRzGridStyle FGridStyle = gsDots;
    uint16_t FGridXSize = 8;
    uint16_t FGridYSize = 8;
    int32_t FTextMargin = 0;
    bool FTransparent = false;
    bool FWordWrap = true;
    bool FShowDockClientCaptions = true;

    // Each child's enabled state when the panel was disabled.
    std::map<TControl*, bool> FEnabledChildren;
};

// The dock manager of a panel: 14-pixel grabbers, at the left of the
// docked clients on a panel aligned to the top or bottom edge, above them
// otherwise. With the panel's ShowDockClientCaptions a grabber is a caption
// bar in the window-caption colours (active for a focused windowed client
// and for any windowless one) with the client's text and a close mark.
// It hooks the panel's window procedure (outside design time) to repaint
// the panel when a child reports a command or the mouse activates it, so
// that the bars follow the focus.
class TRzPanelDockManager : public TDockTree {
public:
    explicit TRzPanelDockManager(TWinControl* DockSite);
    ~TRzPanelDockManager() override;

    void AdjustDockRect(TControl* Control, TRect& ARect) override;
    void PaintDockFrame(TCanvas& Canvas, TControl* Control, const TRect& ARect) override;

    const TFont& CaptionFont() const { return FFont; }
    const TFont& CloseFont() const { return FCloseFont; }
    // The box the close mark is drawn in, for a zone.
    TRect CloseBox(const TRect& ARect) const;

protected:
    void WindowProcHook(TMessage& Message) override;

private:
    bool GrabberAtLeft() const;
    void PaintCaptionBar(TCanvas& Canvas, TControl* Control, const TRect& ARect);
    void PaintCloseMark(TCanvas& Canvas, const TRect& Box, TColor Color);

    TFont FFont;
    TFont FCloseFont;
};

// The panel with every property published.
class TRzPanel : public TRzCustomPanel {
public:
    explicit TRzPanel(TComponent* AOwner) : TRzCustomPanel(AOwner) {}
};
