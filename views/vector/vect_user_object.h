#pragma once

// The base class of user objects of the vector-object view and the
// registry of their classes by name.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include "platform/windowing/loop/messages.h"

class TBitmap;
class TStream;
class TVevuzIzVect;
struct TRect;
struct TVectObject;

// ---- User objects: objects whose drawing and behaviour a caller's class
// supplies. Classes are registered by name (RegisterVectUserObjectClass);
// a record of a user object stores the class name and then whatever the
// instance writes of itself.
class TIEVUserObject {
public:
    virtual ~TIEVUserObject() = default;
    // In the order the view calls them.
    // Right after an instance was created while reading.
    virtual void Initialize() {}
    virtual void SetHandle(int32_t hobj) { Handle = hobj; }
    virtual void WriteToStream(TStream& Stream) { (void)Stream; }
    // Reads what WriteToStream wrote; raises on data it cannot take (the
    // read of the whole block then fails).
    virtual void ReadFromStream(TStream& Stream) { (void)Stream; }
    virtual std::unique_ptr<TIEVUserObject> Clone() const = 0;
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
    {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y)
    {
        (void)Button, (void)Shift, (void)X, (void)Y;
    }
    virtual void MouseMove(TShiftState Shift, int32_t X, int32_t Y) { (void)Shift, (void)X, (void)Y; }
    virtual void MouseEnter() {}
    virtual void MouseLeave() {}
    virtual void KeyDown(uint16_t Key, TShiftState Shift) { (void)Key, (void)Shift; }
    virtual void Draw(TBitmap* Dest, const TRect& DestRect, double ZoomX, double ZoomY, bool DrawingAlpha)
    {
        (void)Dest, (void)DestRect, (void)ZoomX, (void)ZoomY, (void)DrawingAlpha;
    }

    // Set by the view.
    TVevuzIzVect* Owner = nullptr;
    TVectObject* Record = nullptr;
    int32_t Handle = -1;
};

using TIEVUserObjectFactory = std::function<std::unique_ptr<TIEVUserObject>()>;
// Adds (or replaces) the class Name; Type is the instances' dynamic type,
// by which an instance finds its class name when written.
void RegisterVectUserObjectClass(const std::string& Name, const std::type_info& Type, TIEVUserObjectFactory Factory);
template <class T>
void RegisterVectUserObjectClass(const std::string& Name)
{
    RegisterVectUserObjectClass(Name, typeid(T), [] { return std::unique_ptr<TIEVUserObject>(new T()); });
}
// A new instance of the class registered as Name (nullptr when none).
std::unique_ptr<TIEVUserObject> CreateVectUserObject(const std::string& Name);
// The registered name of Instance's class ("" when not registered).
std::string VectUserObjectClassName(const TIEVUserObject& Instance);
