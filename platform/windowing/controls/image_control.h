#pragma once

#include <memory>

#include "platform/graphics/bitmap.h"
#include "platform/windowing/controls/controls_base.h"

// Holds one picture (any TGraphic); setting a graphic stores a copy.
class TPicture : public TPersistent {
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const { return graphic_.get(); }
    // Stores a copy of Value (nullptr clears the picture).
    void SetGraphic(const TGraphic* Value);
    // Takes Value over.
    void SetGraphicOwned(std::unique_ptr<TGraphic> Value);
    // The picture as a bitmap: an empty bitmap replaces a picture of
    // another class.
    TBitmap* Bitmap();
    int32_t Width() const { return graphic_ ? graphic_->Width() : 0; }
    int32_t Height() const { return graphic_ ? graphic_->Height() : 0; }
    void Assign(const TPicture& Source) { SetGraphic(Source.Graphic()); }

    TNotifyEvent OnChange;

private:
    void Changed();
    std::unique_ptr<TGraphic> graphic_;
};

// A windowless control showing a picture: at its top-left corner, centred,
// stretched, or stretched keeping the aspect (Proportional).
class TImage : public TGraphicControl {
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() { return &picture_; }
    void SetPicture(const TPicture& value) { picture_.Assign(value); }
    // The picture's bitmap canvas (a bitmap of the control's size is
    // created for an empty picture).
    TCanvas* Canvas();

    bool Center() const { return center_; }
    void SetCenter(bool value);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool value);
    bool Proportional() const { return proportional_; }
    void SetProportional(bool value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool value);
    void SetAutoSize(bool value) override;

    // Where the picture lands in the client area.
    TRect DestRect() const;

    bool SetPublishedOrdinal(const std::string& Name, int64_t Value) override;
    bool GetPublishedOrdinal(const std::string& Name, int64_t& Value) const override;

protected:
    void Paint() override;

private:
    void PictureChanged();
    TPicture picture_;
    bool center_ = false;
    bool stretch_ = false;
    bool proportional_ = false;
    bool transparent_ = false;
    bool drawing_ = false;
};
