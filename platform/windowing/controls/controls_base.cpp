/*
 * Gives controls their state, layout, messages and painting on top of Qt widgets. Setters ignore
 * an unchanged value, store a new one and mostly report it through Perform, which runs WindowProc
 * or else WndProc, and WndProc hands the message to a handler. A container keeps its children in
 * controls_, whose order affects painting and alignment, and passes colour, font and hint changes
 * down to them. A change to an aligned control makes its parent lay out its children again, with
 * alignLevel_ holding off nested passes. Controls with a canvas of their own borrow the surface
 * being painted while Paint runs.
 */
#include "platform/windowing/controls/controls_base.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <new>

#include "platform/windowing/loop/application.h"
#include "platform/windowing/controls/control_widget.h"
#include "platform/windowing/controls/docking.h"
#include "platform/windowing/qt_bridge.h"

namespace {
// Folds ASCII letters and nothing else, so an accelerator outside a to z has to match exactly,
// case included.
char32_t UpperChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

// Decodes one UTF-8 character starting at i (advancing i).
char32_t NextChar(const std::string& s, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c < 0x80)
        return c;
    // The lead byte tells how many continuation bytes follow, and the mask drops its length bits.
    // For C3 A9, extra is 1 and the mask 1F, so v starts at 3 and becomes (3 << 6) | 29 hex = E9
    // hex.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    char32_t v = c & (0x3F >> extra);
    // The size check ends a sequence cut off by the end of the string early, returning the bits
    // gathered so far instead of reading past it.
    while (extra-- > 0 && i < s.size())
        v = (v << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
    return v;
}
}  // namespace

// The first '&' that is not doubled decides the answer; later ones are not looked at. With "A &&
// &Bc" the pair is skipped, then 'B' is compared with Key, so 'b' matches and 'c' does not. A '&'
// at the very end marks nothing.
bool IsAccel(char32_t Key, const std::string& Caption)
{
    size_t i = 0;
    while (i < Caption.size()) {
        const char32_t c = NextChar(Caption, i);
        if (c != '&' || i >= Caption.size())
            continue;
        const char32_t next = NextChar(Caption, i);
        if (next == '&')
            continue;
        return UpperChar(next) == UpperChar(Key);
    }
    return false;
}

// ---- TControl ----

TControl::TControl(TComponent* AOwner) : TComponent(AOwner), d_(std::make_unique<Impl>())
{
    // The widget starts hidden and without a Qt parent. InsertControl later gives it a parent and
    // applies visible_.
    d_->widget = new ControlWidget(this);
    d_->widget->hide();
    // Edits made directly to the font object arrive here too, so they clear parentFont_ and
    // repaint just as a replaced font does.
    font_.OnChange = [this](TObject*) { FontChanged(); };
}

TControl::~TControl()
{
    // Hiding the widget below makes Qt send leave events; a control being
    // destroyed must not receive them (its derived parts are already gone).
    d_->widget->detach();
    ForgetDragOf(this);
    // This has to come before the widget is deleted, because RemoveControl still hides it and
    // takes it off the parent's widget.
    if (parent_)
        parent_->RemoveControl(this);
    delete d_->widget;
    d_->widget = nullptr;
}

void TControl::SetTopLevel()
{
    topLevel_ = true;
}

// A control has one parent at a time, so it leaves the old one before joining the new. Passing
// null leaves it without a parent and with its widget hidden.
void TControl::SetParent(TWinControl* AParent)
{
    if (AParent == parent_ || AParent == this)
        return;
    if (parent_)
        parent_->RemoveControl(this);
    if (AParent)
        AParent->InsertControl(this);
}

// Stores the bounds first and moves the widget second, so handlers run by the messages below
// already read the new values. Negative sizes become 0, and unchanged bounds send nothing, which
// also lets repeated layout passes settle.
void TControl::SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight)
{
    AWidth = std::max(AWidth, 0);
    AHeight = std::max(AHeight, 0);
    if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_)
        return;
    const TRect old = BoundsRect();
    left_ = ALeft;
    top_ = ATop;
    width_ = AWidth;
    height_ = AHeight;
    ControlWidget* w = d_->widget;
    // Marks the geometry events that setGeometry causes as the control's own doing, not a move or
    // resize by the platform.
    w->settingGeometry = true;
    w->setGeometry(left_, top_, width_, height_);
    w->settingGeometry = false;
    // The message carries a pointer to a local, so a handler may read the old bounds during the
    // call but must not keep the pointer.
    Perform(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<intptr_t>(&old));
    // A pure move stops at WM_WINDOWPOSCHANGED. WM_SIZE, and with it the realigning of children
    // and OnResize, needs a changed width or height.
    if (old.Width() != width_ || old.Height() != height_)
        Perform(WM_SIZE, 0, 0);
    // When the parent is itself placing this control, its alignLevel_ is not 0, so this request
    // merely sets a flag there and does not recurse.
    RequestAlign();
}

TRect TControl::ClientRect() const
{
    TRect r = Rect(0, 0, width_, height_);
    ShrinkByWindowScrollBars(*this, r);
    return r;
}

TPoint TControl::ClientToScreen(const TPoint& p) const
{
    const QPoint g = d_->widget->mapToGlobal(QPoint(p.X, p.Y));
    return {g.x(), g.y()};
}

TPoint TControl::ScreenToClient(const TPoint& p) const
{
    const QPoint l = d_->widget->mapFromGlobal(QPoint(p.X, p.Y));
    return {l.x(), l.y()};
}

void TControl::SetAlign(TAlign value)
{
    if (value == align_)
        return;
    const TAlign old = align_;
    // Set before SetBounds below, whose own align request must already place the control by the
    // new edge.
    align_ = value;
    // Switching between a horizontal and a vertical edge turns the control.
    const bool oldVertical = old == alTop || old == alBottom;
    const bool newHorizontal = value == alLeft || value == alRight;
    // Equal flags mean the orientation changed: from alTop to alLeft both are true, from alLeft to
    // alTop both are false. A 300 by 20 bar at the top thus becomes 20 by 300 at the left, while
    // alTop to alBottom gives true and false and keeps its size. alNone and alClient have no
    // thickness to carry over, so they are ruled out. During loading the stored sizes are taken as
    // they are.
    if (!ComponentState().Contains(csLoading) && oldVertical == newHorizontal && old != alNone && old != alClient &&
        value != alNone && value != alClient)
        SetBounds(left_, top_, height_, width_);
    RequestAlign();
}

void TControl::RequestAlign()
{
    if (parent_ && (align_ != alNone))
        parent_->AlignControl(this);
}

void TControl::SetVisible(bool value)
{
    if (value == visible_)
        return;
    visible_ = value;
    // Qt would show a widget without a parent as a window of its own, so for such a control just
    // the flag is kept until InsertControl applies it.
    if (parent_ || topLevel_)
        d_->widget->setVisible(value);
    Perform(CM_VISIBLECHANGED, value ? 1 : 0, 0);
    // DoAlign passes over hidden controls, so the siblings take up the freed space, or give it
    // back when the control is shown again.
    if (parent_ && (align_ != alNone || hostDockSite_))
        parent_->AlignControl(this);
}

// Visible() is the control's own wish, whereas this follows the parents up to a top-level control
// whose widget is on screen. A chain that ends without a top-level control is not showing.
bool TControl::Showing() const
{
    if (topLevel_)
        return d_->widget->isVisible();
    return visible_ && parent_ && parent_->Showing();
}

void TControl::SetEnabled(bool value)
{
    if (value == enabled_)
        return;
    enabled_ = value;
    // A control disabled while it (or a control inside it) has the focus
    // hands the focus to its window. Qt would pass it on to the next control
    // of the tab order, and the next key meant for the disabled one (Enter
    // on the button just pressed) would act on that neighbour instead.
    QWidget* w = d_->widget;
    if (!value && !topLevel_) {
        QWidget* window = w->window();
        // This is the widget that has, or would get, the focus inside this window, so the check
        // also works while another window is active.
        QWidget* focus = window->focusWidget();
        // The focus must move before setEnabled(false) below, since Qt picks the next widget
        // itself at that point. A control whose widget is its own window has no other window to
        // hand the focus to.
        if (window != w && window->isEnabled() && focus && (focus == w || w->isAncestorOf(focus)))
            window->setFocus(Qt::OtherFocusReason);
    }
    w->setEnabled(value);
    Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    // A colour set explicitly ends the following of the parent's colour. CMParentColorChanged
    // relies on this setter too and therefore has to set the flag again.
    parentColor_ = false;
    Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool value)
{
    if (value == parentColor_)
        return;
    parentColor_ = value;
    // Turning the flag on fetches the parent's colour at once; turning it off leaves the current
    // colour, because the handler checks the flag. While properties are being read nothing is
    // fetched.
    if (parent_ && !ComponentState().Contains(csReading))
        Perform(CM_PARENTCOLORCHANGED);
}

// Runs for any change reported by font_, including one copied from the parent, so it cannot tell
// the two apart; CMParentFontChanged restores the flag afterwards.
void TControl::FontChanged()
{
    parentFont_ = false;
    Perform(CM_FONTCHANGED);
    if (autoSize_)
        AdjustSize();
}

void TControl::SetParentFont(bool value)
{
    if (value == parentFont_)
        return;
    parentFont_ = value;
    if (parent_ && !ComponentState().Contains(csReading))
        Perform(CM_PARENTFONTCHANGED);
}

void TControl::SetHint(const std::string& value)
{
    if (value == hint_)
        return;
    hint_ = value;
    // Called directly, not through Perform, so a WindowProc hook does not see a change of the hint
    // text.
    CMShowHintChanged();
}

void TControl::SetShowHint(bool value)
{
    if (value == showHint_)
        return;
    showHint_ = value;
    parentShowHint_ = false;
    Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool value)
{
    if (value == parentShowHint_)
        return;
    parentShowHint_ = value;
    if (parent_ && !ComponentState().Contains(csReading))
        Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor value)
{
    if (value == cursor_)
        return;
    cursor_ = value;
    Perform(CM_CURSORCHANGED);
}

void TControl::SetText(const std::string& value)
{
    if (value == text_)
        return;
    text_ = value;
    Perform(CM_TEXTCHANGED);
}

void TControl::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    // Switching automatic sizing on fits the control right away; switching it off keeps the size
    // it has.
    if (value)
        AdjustSize();
}

void TControl::SetControlStateFlag(TControlStateFlag flag, bool on)
{
    if (on)
        controlState_.Include(flag);
    else
        controlState_.Exclude(flag);
}

void TControl::Invalidate()
{
    d_->widget->update();
}

// Invalidate merely queues a repaint. This delivers the update request pending for the whole
// window now, so other invalidated controls in that window are painted as well.
void TControl::Update()
{
    if (QWidget* win = d_->widget->window())
        QCoreApplication::sendPostedEvents(win, QEvent::UpdateRequest);
}

void TControl::Repaint()
{
    d_->widget->update();
    if (d_->widget->isVisible())
        d_->widget->repaint();
}

// Painting into a canvas follows the platform's order: the control, then
// its windowless children, then its windowed children, each clipped to
// itself.
namespace {
// Offsets add up on the way down: a child at 10, 20 in a control painted at 100, 50 starts at 110,
// 70. Pass 0 takes the windowless children and pass 1 the windowed ones, so the latter end up on
// top. Within a pass, later entries of controls_ cover earlier ones.
void PaintTree(TControl* c, TCanvas& canvas, int32_t x, int32_t y, bool self)
{
    const int32_t saved = canvas.SaveDC();
    canvas.OffsetViewportOrg(x, y);
    canvas.IntersectClipRect(Rect(0, 0, c->Width(), c->Height()));
    if (self)
        TControlEvents::Paint(c, canvas);
    if (auto* w = dynamic_cast<TWinControl*>(c)) {
        for (int pass = 0; pass < 2; ++pass) {
            for (int32_t i = 0; i < w->ControlCount(); ++i) {
                TControl* child = w->Controls(i);
                const bool windowed = dynamic_cast<TWinControl*>(child) != nullptr;
                if (child->Visible() && windowed == (pass == 1))
                    PaintTree(child, canvas, child->Left(), child->Top(), true);
            }
        }
    }
    // Undoes both the offset and the clip, so the next sibling starts from the parent's origin.
    canvas.RestoreDC(saved);
}
}  // namespace

void TControl::PaintTo(TCanvas& Canvas, int32_t X, int32_t Y)
{
    PaintTree(this, Canvas, X, Y, true);
}

void PaintControlOn(TControl* control, QPainter& painter, const QSize& size)
{
    // A fresh canvas for each paint that draws through the caller's painter, so no drawing state
    // is carried from one paint to the next.
    TCanvas dc;
    dc.impl().external = &painter;
    dc.impl().externalSize = size;
    // Called by the window system's event loop, which an exception must not
    // cross. A picture on screen whose memory cannot be had leaves the
    // control unpainted this once; the next paint draws it again.
    try {
        TControlEvents::Paint(control, dc);
    } catch (const std::bad_alloc&) {
    }
}

void TControl::PaintHandler(TCanvas& Canvas)
{
    (void)Canvas;
}

void TControl::BringToFront()
{
    if (parent_) {
        auto& list = parent_->controls_;
        // Children are painted in list order, so moving this one to the end puts it above its
        // siblings in PaintTree too, matching the raise of the widget below.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        list.push_back(this);
    }
    d_->widget->raise();
}

// Returns true when the control is already docked there and false, with nothing changed, when the
// site takes no clients or lies inside this control, which would make the control its own
// ancestor. A null site undocks the control and leaves it without a parent.
bool TControl::ManualDock(TWinControl* NewDockSite, TControl* DropControl, TAlign ControlSide)
{
    if (NewDockSite && NewDockSite == hostDockSite_)
        return true;
    if (NewDockSite) {
        const auto* self = dynamic_cast<const TWinControl*>(this);
        if (!NewDockSite->DockSite() || (self && self->ContainsControl(NewDockSite)))
            return false;
    }
    // Clears hostDockSite_, so the RemoveControl that a later SetParent may cause does not undock
    // the control a second time.
    if (hostDockSite_)
        hostDockSite_->UndockClient(this);
    if (!NewDockSite) {
        SetParent(nullptr);
        return true;
    }
    // The dock link and the manager's entry come before SetParent, because InsertControl aligns
    // the new child at once, and DoAlign needs hostDockSite_ to see that the manager places it.
    hostDockSite_ = NewDockSite;
    NewDockSite->dockClients_.push_back(this);
    if (NewDockSite->dockManager_)
        NewDockSite->dockManager_->InsertControl(this, ControlSide, DropControl);
    SetParent(NewDockSite);
    NewDockSite->Realign();
    NewDockSite->Invalidate();
    return true;
}

// Sends the message synchronously and returns its Result, which starts at 0. A WindowProc replaces
// WndProc entirely: unless it passes the message on, the control's own handler does not run.
intptr_t TControl::Perform(uint32_t Msg, intptr_t WParam, intptr_t LParam)
{
    TMessage m{Msg, WParam, LParam, 0};
    if (WindowProc)
        CallEvent(WindowProc, m);
    else
        WndProc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case CM_MOUSEENTER:
        CMMouseEnter();
        break;
    case CM_MOUSELEAVE:
        CMMouseLeave();
        break;
    case CM_ENABLEDCHANGED:
        CMEnabledChanged();
        break;
    case CM_VISIBLECHANGED:
        CMVisibleChanged();
        break;
    case CM_TEXTCHANGED:
        CMTextChanged();
        break;
    case CM_COLORCHANGED:
        CMColorChanged();
        break;
    case CM_FONTCHANGED:
        CMFontChanged();
        break;
    case CM_PARENTCOLORCHANGED:
        CMParentColorChanged();
        break;
    case CM_PARENTFONTCHANGED:
        CMParentFontChanged();
        break;
    case CM_SHOWHINTCHANGED:
        CMShowHintChanged();
        break;
    case CM_PARENTSHOWHINTCHANGED:
        CMParentShowHintChanged();
        break;
    case CM_SYSCOLORCHANGE:
        CMSysColorChange();
        break;
    case CM_CURSORCHANGED:
        CMCursorChanged();
        break;
    case CM_DIALOGCHAR:
        // A result of 1 means the key was used, which ends the search through the siblings in
        // TWinControl::CMDialogChar.
        Message.Result = CMDialogChar(static_cast<char32_t>(Message.WParam)) ? 1 : 0;
        break;
    case WM_WINDOWPOSCHANGED:
        if (Message.LParam)
            WMWindowPosChanged(*reinterpret_cast<const TRect*>(Message.LParam));
        break;
    case WM_SIZE:
        WMSize();
        break;
    default:
        DefaultHandler(Message);
        break;
    }
}

void TControl::Click()
{
    CallEvent(OnClick, this);
}

void TControl::DblClick()
{
    CallEvent(OnDblClick, this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseMove, this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
{
    CallEvent(OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::CMMouseEnter()
{
    CallEvent(OnMouseEnter, this);
}

void TControl::CMMouseLeave()
{
    CallEvent(OnMouseLeave, this);
}

void TControl::CMEnabledChanged()
{
    Invalidate();
}

void TControl::CMVisibleChanged()
{
    Invalidate();
}

void TControl::CMTextChanged() {}

void TControl::CMColorChanged()
{
    Invalidate();
}

void TControl::CMFontChanged()
{
    Invalidate();
}

void TControl::CMParentColorChanged()
{
    if (parentColor_ && parent_) {
        SetColor(parent_->Color());
        // SetColor has just cleared the flag, so it is set again; otherwise the control would
        // follow its parent once and then stop. The same pattern serves the font and the hint
        // setting below.
        parentColor_ = true;
    }
}

void TControl::CMParentFontChanged()
{
    if (parentFont_ && parent_) {
        font_.Assign(*parent_->Font());
        parentFont_ = true;
    }
}

void TControl::CMShowHintChanged()
{
    // Both the control and the application must allow hints. Application is not touched when
    // showHint_ is off.
    const bool show = showHint_ && Application->ShowHint();
    // An empty string removes the tooltip from the widget.
    d_->widget->setToolTip(show ? QString::fromStdString(hint_) : QString());
}

void TControl::CMParentShowHintChanged()
{
    if (parentShowHint_ && parent_) {
        SetShowHint(parent_->ShowHint());
        parentShowHint_ = true;
    }
}

void TControl::CMSysColorChange() {}

void TControl::CMCursorChanged()
{
    if (cursor_ == crDefault)
        d_->widget->unsetCursor();
    else
        d_->widget->setCursor(QtCursorOf(cursor_));
}

bool TControl::CMDialogChar(char32_t Key)
{
    (void)Key;
    return false;
}

void TControl::WMWindowPosChanged(const TRect& OldBounds)
{
    (void)OldBounds;
}

void TControl::WMSize()
{
    // OnResize stays silent while the control is being loaded, when sizes are set piece by piece.
    if (!ComponentState().Contains(csLoading))
        Resize();
}

void TControl::Resize()
{
    CallEvent(OnResize, this);
}

// Sets a property by name through its ordinary setter, so messages and layout follow as for a
// direct call. Returns true once a name is matched here; a name unknown here goes to TComponent,
// which decides the result.
bool TControl::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    // Align goes through SetEnumOrdinal with alCustom as the upper limit, instead of casting the
    // number straight to TAlign.
    if (SamePropertyName(Name, "Align"))
        return SetEnumOrdinal(Value, alCustom, [this](TAlign a) { SetAlign(a); });
    // Keeps the low 32 bits for colours, cursors and bounds. The boolean properties test the full
    // 64-bit value instead.
    const auto v32 = static_cast<int32_t>(Value);
    if (SamePropertyName(Name, "Color"))
        SetColor(static_cast<TColor>(v32));
    else if (SamePropertyName(Name, "ParentColor"))
        SetParentColor(Value != 0);
    else if (SamePropertyName(Name, "ParentFont"))
        SetParentFont(Value != 0);
    else if (SamePropertyName(Name, "Visible"))
        SetVisible(Value != 0);
    else if (SamePropertyName(Name, "Enabled"))
        SetEnabled(Value != 0);
    else if (SamePropertyName(Name, "ShowHint"))
        SetShowHint(Value != 0);
    else if (SamePropertyName(Name, "ParentShowHint"))
        SetParentShowHint(Value != 0);
    else if (SamePropertyName(Name, "Cursor"))
        SetCursor(static_cast<TCursor>(v32));
    else if (SamePropertyName(Name, "Left"))
        SetLeft(v32);
    else if (SamePropertyName(Name, "Top"))
        SetTop(v32);
    else if (SamePropertyName(Name, "Width"))
        SetWidth(v32);
    else if (SamePropertyName(Name, "Height"))
        SetHeight(v32);
    else
        return TComponent::SetPublishedOrdinal(Name, Value);
    return true;
}

bool TControl::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "Color"))
        Value = color_;
    else if (SamePropertyName(Name, "ParentColor"))
        Value = parentColor_;
    else if (SamePropertyName(Name, "ParentFont"))
        Value = parentFont_;
    else if (SamePropertyName(Name, "Visible"))
        Value = visible_;
    else if (SamePropertyName(Name, "Enabled"))
        Value = enabled_;
    else if (SamePropertyName(Name, "ShowHint"))
        Value = showHint_;
    else if (SamePropertyName(Name, "ParentShowHint"))
        Value = parentShowHint_;
    else if (SamePropertyName(Name, "Cursor"))
        Value = cursor_;
    else if (SamePropertyName(Name, "Align"))
        Value = align_;
    else if (SamePropertyName(Name, "Left"))
        Value = left_;
    else if (SamePropertyName(Name, "Top"))
        Value = top_;
    else if (SamePropertyName(Name, "Width"))
        Value = width_;
    else if (SamePropertyName(Name, "Height"))
        Value = height_;
    else
        return TComponent::GetPublishedOrdinal(Name, Value);
    return true;
}

// ---- TWinControl ----

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner)
{
    // A container does not take the focus from Qt until SetTabStop turns that on.
    impl().widget->setFocusPolicy(Qt::NoFocus);
}

namespace {
// Cuts a control and everything on it off the platform's events.
void DetachTree(TControl* c)
{
    c->impl().widget->detach();
    if (auto* w = dynamic_cast<TWinControl*>(c))
        for (int32_t i = 0; i < w->ControlCount(); ++i)
            DetachTree(w->Controls(i));
}
}  // namespace

TWinControl::~TWinControl()
{
    // Keeps RemoveControl and UndockClient from realigning or repainting this control while its
    // children are taken away.
    destroying_ = true;
    // A dock manager hands the window procedure back before anything goes.
    dockManager_.reset();
    // Taking the children down hides their widgets, which moves the focus
    // and the mouse between them; none of that may reach a handler, which
    // could refer to parts of this control (or of its form) already gone.
    DetachTree(this);
    // Children go with their parent, whoever owns them.
    while (!controls_.empty()) {
        TControl* c = controls_.back();
        // Taking the child out of the list first clears its parent_, so its destructor does not
        // call back into this control, and the loop moves on to the next.
        RemoveControl(c);
        delete c;
    }
}

TControl* TWinControl::Controls(int32_t index) const
{
    if (index < 0 || index >= ControlCount())
        return nullptr;
    return controls_[static_cast<size_t>(index)];
}

// A control counts as containing itself, which is why ManualDock also refuses to dock a control
// into itself.
bool TWinControl::ContainsControl(const TControl* AControl) const
{
    for (const TControl* c = AControl; c; c = c->Parent())
        if (c == this)
            return true;
    return false;
}

// Does not take the control away from a former parent; SetParent does that beforehand. A null
// control or one already here is ignored.
void TWinControl::InsertControl(TControl* AControl)
{
    if (!AControl || AControl->parent_ == this)
        return;
    controls_.push_back(AControl);
    AControl->parent_ = this;
    ControlWidget* w = AControl->impl().widget;
    w->settingGeometry = true;
    w->setParent(impl().widget);
    w->setGeometry(AControl->left_, AControl->top_, AControl->width_, AControl->height_);
    w->settingGeometry = false;
    // Windowless controls lie under their windowed siblings.
    if (dynamic_cast<TWinControl*>(AControl) == nullptr) {
        // The list runs from bottom to top, so going under the first windowed sibling puts the
        // control under the later ones as well.
        for (TControl* c : controls_)
            if (c != AControl && dynamic_cast<TWinControl*>(c)) {
                w->stackUnder(c->impl().widget);
                break;
            }
    }
    // Qt hides a widget when its parent changes, so the visibility has to be applied again.
    w->setVisible(AControl->visible_);
    // Takes over the colour, font and hint setting of the parent, each just where the matching
    // flag is on. While properties are being read, this and the aligning are left out.
    if (!AControl->ComponentState().Contains(csReading)) {
        AControl->Perform(CM_PARENTCOLORCHANGED);
        AControl->Perform(CM_PARENTFONTCHANGED);
        AControl->Perform(CM_PARENTSHOWHINTCHANGED);
        AlignControl(AControl);
    }
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<intptr_t>(AControl), 1);
}

void TWinControl::RemoveControl(TControl* AControl)
{
    auto it = std::find(controls_.begin(), controls_.end(), AControl);
    if (it == controls_.end())
        return;
    // Sent while the control is still listed and still has its parent; the last argument is 0 for
    // leaving and 1 for joining.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<intptr_t>(AControl), 0);
    if (AControl->hostDockSite_ == this)
        UndockClient(AControl);
    controls_.erase(it);
    AControl->parent_ = nullptr;
    if (ControlWidget* w = AControl->impl().widget) {
        w->hide();
        // A Qt widget deletes its child widgets, so the control's widget must leave the parent's,
        // or it would be destroyed behind its control's back.
        w->setParent(nullptr);
    }
    if (!destroying_ && !ComponentState().Contains(csDestroying))
        Realign();
}

TControl* TWinControl::DockClients(int32_t index) const
{
    if (index < 0 || index >= DockClientCount())
        return nullptr;
    return dockClients_[static_cast<size_t>(index)];
}

void TWinControl::SetDockSite(bool value)
{
    if (value == dockSite_)
        return;
    dockSite_ = value;
    UpdateDockManager();
}

void TWinControl::SetUseDockManager(bool value)
{
    if (value == useDockManager_)
        return;
    useDockManager_ = value;
    UpdateDockManager();
}

std::unique_ptr<TDockTree> TWinControl::CreateDockManager()
{
    return std::make_unique<TDockTree>(this);
}

void TWinControl::UpdateDockManager()
{
    // The manager is created once, when both settings are on. Switching one off later does not
    // destroy it here.
    if (dockSite_ && useDockManager_ && !dockManager_) {
        dockManager_ = CreateDockManager();
        // Clients docked before the site had a manager get their zones now.
        if (dockManager_)
            for (TControl* c : dockClients_)
                dockManager_->InsertControl(c, alNone, nullptr);
    }
    Realign();
    Invalidate();
}

// Ends the docking but not the parenthood: the control stays a child until SetParent or
// RemoveControl takes it away.
void TWinControl::UndockClient(TControl* AControl)
{
    dockClients_.erase(std::remove(dockClients_.begin(), dockClients_.end(), AControl), dockClients_.end());
    AControl->hostDockSite_ = nullptr;
    if (dockManager_)
        dockManager_->RemoveControl(AControl);
    if (!destroying_ && !ComponentState().Contains(csDestroying))
        Invalidate();
}

void TWinControl::DisableAlign()
{
    ++alignLevel_;
}

void TWinControl::EnableAlign()
{
    // Calls nest: after two DisableAlign calls the first EnableAlign lowers the level to 1 and the
    // second to 0, where one Realign makes up for the requests held back meanwhile. Surplus calls
    // leave the level at 0.
    if (--alignLevel_ <= 0) {
        alignLevel_ = 0;
        if (ControlState().Contains(csAlignmentNeeded))
            Realign();
    }
}

void TWinControl::Realign()
{
    AlignControl(nullptr);
}

void TWinControl::AlignControl(TControl* AControl)
{
    // Layout is held off or already running, so the request is just noted for EnableAlign.
    if (alignLevel_ != 0) {
        SetControlStateFlag(csAlignmentNeeded, true);
        return;
    }
    DisableAlign();
    TRect r = ClientRect();
    AlignControls(AControl, r);
    // Placing the children through SetBounds sets this flag again. It must be cleared before
    // EnableAlign, which would otherwise start another pass each time.
    SetControlStateFlag(csAlignmentNeeded, false);
    EnableAlign();
}

// Places the visible children of one alignment, from the edge inward, and cuts the space they use
// off Rect for the alignments that follow.
void TWinControl::DoAlign(TControl* AControl, TAlign AAlign, TRect& Rect)
{
    // Docked clients are the dock manager's to place.
    auto placedByDockManager = [this](const TControl* c) { return c->hostDockSite_ == this && ManagesDocking(); };
    std::vector<TControl*> list;
    // The control that caused the pass goes in first, and the others are sorted around it, so it
    // can decide ties.
    if (AControl && AControl->Align() == AAlign && AControl->Visible() && !placedByDockManager(AControl))
        list.push_back(AControl);
    // For alTop and alLeft the comparison is strict, so at equal positions the control that caused
    // the pass stays nearer the edge. For alBottom and alRight an equal edge counts as before, so
    // there the other control comes first.
    auto before = [AAlign](TControl* c1, TControl* c2) {
        switch (AAlign) {
        case alTop:
            return c1->Top() < c2->Top();
        case alBottom:
            return c1->Top() + c1->Height() >= c2->Top() + c2->Height();
        case alLeft:
            return c1->Left() < c2->Left();
        case alRight:
            return c1->Left() + c1->Width() >= c2->Left() + c2->Width();
        default:
            return false;
        }
    };
    for (TControl* c : controls_) {
        if (c == AControl || c->Align() != AAlign || !c->Visible())
            continue;
        if (placedByDockManager(c))
            continue;
        size_t j = 0;
        while (j < list.size() && !before(c, list[j]))
            ++j;
        list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
    }
    for (TControl* c : list) {
        // Controls larger than the space left can push one side of Rect past the other; the clamp
        // then gives a size of 0 instead of a negative one.
        const int32_t w = std::max(Rect.Width(), 0);
        const int32_t h = std::max(Rect.Height(), 0);
        switch (AAlign) {
        case alTop:
            // With Rect 0, 0, 300, 200 and heights 20 and 30, the first control gets top 0, the
            // second top 20, both 300 wide, and Rect.Top ends at 50. The height is read again
            // after SetBounds, as its messages may have changed it.
            c->SetBounds(Rect.Left, Rect.Top, w, c->Height());
            Rect.Top += c->Height();
            break;
        case alBottom:
            c->SetBounds(Rect.Left, Rect.Bottom - c->Height(), w, c->Height());
            Rect.Bottom -= c->Height();
            break;
        case alLeft:
            c->SetBounds(Rect.Left, Rect.Top, c->Width(), h);
            Rect.Left += c->Width();
            break;
        case alRight:
            c->SetBounds(Rect.Right - c->Width(), Rect.Top, c->Width(), h);
            Rect.Right -= c->Width();
            break;
        case alClient:
            // Rect is not reduced here, so several alClient children share the same rectangle.
            c->SetBounds(Rect.Left, Rect.Top, w, h);
            break;
        default:
            break;
        }
    }
}

void TWinControl::AlignControls(TControl* AControl, TRect& Rect)
{
    // The manager takes up the site's new bounds first; DoAlign then leaves its clients alone.
    if (ManagesDocking())
        dockManager_->ResetBounds();
    AdjustClientRect(Rect);
    // The order decides the corners: top and bottom take the full width, left and right share the
    // height that remains, and alClient fills the rest.
    for (TAlign a : {alTop, alBottom, alLeft, alRight, alClient})
        DoAlign(AControl, a, Rect);
}

// Compares pointers without following them, so it may be asked about a child that has already been
// freed.
bool TWinControl::StillAChild(const TControl* AControl) const
{
    return std::find(controls_.begin(), controls_.end(), AControl) != controls_.end();
}

void TWinControl::Broadcast(TMessage& Message)
{
    // A child told may free another: go through a copy and skip the gone.
    const std::vector<TControl*> list = controls_;
    for (TControl* c : list) {
        if (!StillAChild(c))
            continue;
        // The same message goes to one child after another, not a new one through Perform, so a
        // child's nonzero Result is seen below and ends the round.
        if (c->WindowProc)
            CallEvent(c->WindowProc, Message);
        else
            c->WndProc(Message);
        if (Message.Result != 0)
            return;
    }
}

void TWinControl::NotifyControls(uint32_t Msg)
{
    // A copy for the same reason as in Broadcast. Here each child gets a message of its own and
    // its result is ignored.
    const std::vector<TControl*> list = controls_;
    for (TControl* c : list)
        if (StillAChild(c))
            c->Perform(Msg);
}

bool TWinControl::Focused() const
{
    return impl().widget->hasFocus();
}

// Looks at the control and its whole chain of parents, since one hidden or disabled ancestor is
// enough to rule out the focus.
bool TWinControl::CanFocus() const
{
    for (const TControl* c = this; c; c = c->Parent())
        if (!c->Visible() || !c->Enabled())
            return false;
    return true;
}

void TWinControl::SetFocus()
{
    impl().widget->setFocus(Qt::OtherFocusReason);
}

void TWinControl::SetTabStop(bool value)
{
    if (value == tabStop_)
        return;
    tabStop_ = value;
    // StrongFocus accepts the focus by Tab and by mouse click, so both go on and off together.
    impl().widget->setFocusPolicy(value ? Qt::StrongFocus : Qt::NoFocus);
}

void TWinControl::WndProc(TMessage& Message)
{
    switch (Message.Msg) {
    case WM_SETFOCUS:
        WMSetFocus();
        break;
    case WM_KILLFOCUS:
        WMKillFocus();
        break;
    case WM_ERASEBKGND:
        if (Message.WParam)
            Message.Result = WMEraseBkgnd(*reinterpret_cast<TCanvas*>(Message.WParam)) ? 1 : 0;
        break;
    case WM_PAINT:
        // WParam carries the canvas as a pointer, and without one nothing is drawn. This path adds
        // the windowless children but leaves the background to WM_ERASEBKGND.
        if (Message.WParam) {
            TCanvas& c = *reinterpret_cast<TCanvas*>(Message.WParam);
            PaintWindow(c);
            PaintControls(c);
            if (ManagesDocking())
                dockManager_->PaintSite(c);
        }
        break;
    default:
        TControl::WndProc(Message);
        break;
    }
}

void TWinControl::KeyDown(uint16_t& Key, TShiftState Shift)
{
    CallEvent(OnKeyDown, this, Key, Shift);
}

void TWinControl::KeyUp(uint16_t& Key, TShiftState Shift)
{
    CallEvent(OnKeyUp, this, Key, Shift);
}

void TWinControl::KeyPress(char32_t& Key)
{
    CallEvent(OnKeyPress, this, Key);
}

void TWinControl::DoEnter()
{
    CallEvent(OnEnter, this);
}

void TWinControl::DoExit()
{
    CallEvent(OnExit, this);
}

void TWinControl::WMSetFocus()
{
    DoEnter();
}

void TWinControl::WMKillFocus()
{
    DoExit();
}

bool TWinControl::WMEraseBkgnd(TCanvas& Canvas)
{
    // The canvas belongs to the caller, so its brush is kept aside and put back after the fill.
    TBrush saved;
    saved.Assign(*Canvas.Brush());
    Canvas.Brush()->SetBitmap(nullptr);
    Canvas.Brush()->SetColor(Color());
    Canvas.Brush()->SetStyle(bsSolid);
    Canvas.FillRect(ClientRect());
    Canvas.Brush()->Assign(saved);
    return true;
}

void TWinControl::PaintControls(TCanvas& Canvas)
{
    // Windowed children are left out; PaintTree draws those in its second pass.
    for (TControl* c : controls_) {
        if (!c->Visible() || dynamic_cast<TWinControl*>(c))
            continue;
        const int32_t saved = Canvas.SaveDC();
        Canvas.OffsetViewportOrg(c->Left(), c->Top());
        Canvas.IntersectClipRect(Rect(0, 0, c->Width(), c->Height()));
        TControlEvents::Paint(c, Canvas);
        Canvas.RestoreDC(saved);
    }
}

// Draws the background, then the control, then the dock manager's parts on top. Children are not
// drawn here, because each has a widget of its own and PaintTree visits them itself.
void TWinControl::PaintHandler(TCanvas& Canvas)
{
    WMEraseBkgnd(Canvas);
    PaintWindow(Canvas);
    if (ManagesDocking())
        dockManager_->PaintSite(Canvas);
}

void TWinControl::CMColorChanged()
{
    TControl::CMColorChanged();
    // Children with parentColor_ set take the colour and report it in turn, so a change travels
    // down the tree and stops at a child that has its own colour or already has this one.
    NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMFontChanged()
{
    TControl::CMFontChanged();
    NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowHintChanged()
{
    TControl::CMShowHintChanged();
    NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

bool TWinControl::CMDialogChar(char32_t Key)
{
    const std::vector<TControl*> list = controls_;
    // The first child to use the key ends the search. Hidden and disabled children are skipped
    // together with everything on them. The list is a copy because handling a key may free
    // controls.
    for (TControl* c : list)
        if (StillAChild(c) && c->Visible() && c->Enabled() &&
            c->Perform(CM_DIALOGCHAR, static_cast<intptr_t>(Key)) != 0)
            return true;
    return false;
}

void TWinControl::WMSize()
{
    // The children are placed before OnResize runs, so its handler sees their new bounds. This
    // happens during loading too, when OnResize is held back.
    Realign();
    TControl::WMSize();
}

bool TWinControl::SetPublishedOrdinal(const std::string& Name, int64_t Value)
{
    if (SamePropertyName(Name, "TabStop")) {
        SetTabStop(Value != 0);
        return true;
    }
    return TControl::SetPublishedOrdinal(Name, Value);
}

bool TWinControl::GetPublishedOrdinal(const std::string& Name, int64_t& Value) const
{
    if (SamePropertyName(Name, "TabStop")) {
        Value = tabStop_;
        return true;
    }
    return TControl::GetPublishedOrdinal(Name, Value);
}

// ---- painting controls ----

void DrawOnSurfaceOf(TCanvas& Canvas, TCanvas& Target, const std::function<void()>& Body)
{
    // A canvas cannot borrow from itself, and it already stands on the right surface.
    if (&Canvas == &Target) {
        Body();
        return;
    }
    TCanvas::Impl& d = Canvas.impl();
    // Puts the canvas back when the scope ends, also when Body throws, and keeps the earlier
    // borrowing so that calls can nest.
    struct Restore {
        TCanvas::Impl& d;
        TCanvas::Impl::DCState state;
        std::vector<TCanvas::Impl::DCState> saved;
        TCanvas* borrowed;
        ~Restore()
        {
            d.state = state;
            d.saved = saved;
            d.borrowed = borrowed;
        }
    } restore{d, d.state, d.saved, d.borrowed};
    d.borrowed = &Target;
    // Body starts with a copy of the target's drawing state, and its changes to that state stay in
    // this copy.
    d.state = Target.impl().state;
    // An empty stack keeps a RestoreDC within Body from reaching states saved before the
    // borrowing.
    d.saved.clear();
    Body();
}

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}

TGraphicControl::~TGraphicControl() = default;

// Paint draws on canvas_, which stands for the given canvas during this call and goes back to its
// former state afterwards.
void TGraphicControl::PaintHandler(TCanvas& Canvas)
{
    DrawOnSurfaceOf(*canvas_, Canvas, [this] { Paint(); });
}

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner), canvas_(std::make_unique<TCanvas>()) {}

TCustomControl::~TCustomControl() = default;

// Reached from PaintHandler after the background is filled, and from WM_PAINT, so Paint draws over
// whatever background is there.
void TCustomControl::PaintWindow(TCanvas& Canvas)
{
    DrawOnSurfaceOf(*canvas_, Canvas, [this] { Paint(); });
}
